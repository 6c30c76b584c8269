// The queue of packets waiting for the sender: first in, first out, at most kCapacity packets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dr {

struct Packet {
  uint32_t created = 0;   // seconds since 1970
  uint16_t service = 0;   // from the header, offset 6
  std::string host;
  uint16_t port = 0;
  std::vector<uint8_t> bytes;  // framed, not yet enciphered
};

class PacketStore {
 public:
  static constexpr size_t kCapacity = 1000;

  // False (and the packet is dropped) when kCapacity packets already wait.
  bool Push(std::unique_ptr<Packet> packet);
  // The oldest packet, or null.
  std::unique_ptr<Packet> Pop();
  size_t Count() const;
  void Clear();

 private:
  mutable std::mutex lock_;
  std::deque<std::unique_ptr<Packet>> packets_;
};

}  // namespace dr
