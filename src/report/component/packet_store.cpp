/*
 * Holds queued packets in a mutex-guarded deque shared between the clients that push and the
 * sender that pops. Push refuses once the deque is full.
 */
#include "report/component/packet_store.h"

namespace dr {

bool PacketStore::Push(std::unique_ptr<Packet> packet) {
  std::lock_guard guard(lock_);
  if (!packet || packets_.size() >= kCapacity) return false;
  packets_.push_back(std::move(packet));
  return true;
}

std::unique_ptr<Packet> PacketStore::Pop() {
  std::lock_guard guard(lock_);
  if (packets_.empty()) return nullptr;
  auto packet = std::move(packets_.front());
  packets_.pop_front();
  return packet;
}

size_t PacketStore::Count() const {
  std::lock_guard guard(lock_);
  return packets_.size();
}

void PacketStore::Clear() {
  // Packets are moved out under the lock and destroyed after it is released, so freeing them does
  // not hold up Push or Pop.
  std::deque<std::unique_ptr<Packet>> dropped;
  {
    std::lock_guard guard(lock_);
    dropped.swap(packets_);
  }
}

}  // namespace dr
