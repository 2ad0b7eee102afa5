// A block that belongs to one record: allocated on its own, so that its address survives when the
// record moves to a new array, and copied whole when the record is copied, so that two records
// never hold (and free) the same block.
#pragma once

#include <memory>
#include <utility>

template <class T>
class OwnedBlock {
 public:
  OwnedBlock() = default;
  OwnedBlock(const OwnedBlock& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  OwnedBlock(OwnedBlock&&) noexcept = default;
  OwnedBlock& operator=(const OwnedBlock& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
    return *this;
  }
  OwnedBlock& operator=(OwnedBlock&&) noexcept = default;

  explicit operator bool() const { return p_ != nullptr; }
  T* get() const { return p_.get(); }
  T* operator->() const { return p_.get(); }
  T& operator*() const { return *p_; }
  // Makes a new block (replacing any old one) and returns it.
  template <class... Args>
  T& emplace(Args&&... args) {
    p_ = std::make_unique<T>(std::forward<Args>(args)...);
    return *p_;
  }
  void reset() { p_.reset(); }

 private:
  std::unique_ptr<T> p_;
};
