// A copyable, type-erased call without arguments. Copies share one heap-allocated binder, so a callback
// can be queued on one thread and run or dropped on another.
//
//   minilib::Callback task([report, event] { report->ReportDataByHttp(event); });
//   WorkerPool::Instance().Post(task);
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "minilib/leak_checker.h"

namespace minilib {

// Counts live callbacks (every copy and every move is one more instance).
class CBChecker {
 public:
  CBChecker() { CBCheckerLiveCounter().fetch_add(1); }
  CBChecker(const CBChecker&) : CBChecker() {}
  CBChecker& operator=(const CBChecker&) { return *this; }
  virtual ~CBChecker() { CBCheckerLiveCounter().fetch_sub(1); }
};

// Holds one bound call. The invoke entry is a plain function pointer set by the concrete binder, so
// running a call needs no virtual dispatch; the destructor is the only virtual operation.
class BinderBase {
 public:
  using InvokeFunction = void (*)(BinderBase* self);

  BinderBase(const BinderBase&) = delete;
  BinderBase& operator=(const BinderBase&) = delete;
  virtual ~BinderBase() { BinderBaseLiveCounter().fetch_sub(1); }

  void Invoke() { invoke_(this); }

 protected:
  explicit BinderBase(InvokeFunction invoke) : invoke_(invoke) { BinderBaseLiveCounter().fetch_add(1); }

 private:
  InvokeFunction invoke_;
};

// The functor is held by value and called in place; it is not consumed, so a binder may run repeatedly.
template <class Functor>
class Binder final : public BinderBase {
 public:
  explicit Binder(Functor functor) : BinderBase(&Binder::InvokeThis), functor_(std::move(functor)) {}

 private:
  static void InvokeThis(BinderBase* self) { static_cast<Binder*>(self)->functor_(); }
  Functor functor_;
};

class Callback : public CBChecker {
 public:
  Callback() = default;

  template <class Functor, class = std::enable_if_t<!std::is_base_of_v<Callback, std::decay_t<Functor>>>>
  explicit Callback(Functor&& functor)
      // shared_ptr's constructor deletes the binder itself when the control block cannot be allocated.
      : binder_(new Binder<std::decay_t<Functor>>(std::forward<Functor>(functor))) {}

  Callback(const Callback&) = default;
  Callback(Callback&& other) noexcept : CBChecker(), binder_(std::move(other.binder_)) {}
  Callback& operator=(const Callback&) = default;
  Callback& operator=(Callback&& other) noexcept {
    binder_ = std::move(other.binder_);
    return *this;
  }
  ~Callback() override = default;

  // An empty callback (default-built or moved from) does nothing when run.
  void operator()() const {
    if (binder_) binder_->Invoke();
  }
  explicit operator bool() const { return binder_ != nullptr; }

 private:
  std::shared_ptr<BinderBase> binder_;
};

}  // namespace minilib
