#pragma once
// The fuzzer's bytes as a stream that a fake device answers from, and a HID
// handle whose feature-report replies come from it: a length code, then the reply.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "device/hid.h"

namespace qel::fuzz {

class Feed {
 public:
  Feed(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return position_ >= size_; }
  // The next byte; 0 once the bytes are used up.
  std::uint8_t byte() { return empty() ? 0 : data_[position_++]; }
  std::uint16_t word() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
  // Up to count bytes into out; returns how many there were.
  std::size_t take(std::span<std::uint8_t> out) {
    const std::size_t n = std::min(out.size(), size_ - std::min(position_, size_));
    std::copy_n(data_ + position_, n, out.begin());
    position_ += n;
    return n;
  }
  std::string text(std::size_t maxLength) {
    std::string out(std::min<std::size_t>(byte() % (maxLength + 1), size_ - std::min(position_, size_)), '\0');
    take({reinterpret_cast<std::uint8_t*>(out.data()), out.size()});
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// Every get-feature takes one length code from the feed: 0xFF fails the call,
// anything else is the number of reply bytes (report id first) that follow.
class FeedHandle final : public hid::Handle {
 public:
  explicit FeedHandle(Feed& feed) : feed_(feed) { info_.featureReportLength = 41; }

  const hid::InterfaceInfo& info() const override { return info_; }
  bool setFeature(std::span<const std::uint8_t>) override { return true; }
  int getFeature(std::span<std::uint8_t> buffer) override {
    const std::uint8_t code = feed_.byte();
    if (code == 0xFF) return -1;
    const std::size_t length = std::min<std::size_t>(code, buffer.size());
    std::fill(buffer.begin(), buffer.end(), 0);
    feed_.take(buffer.first(length));
    return static_cast<int>(length);
  }
  int read(std::span<std::uint8_t>) override { return -1; }
  void close() override {}
  bool isOpen() const override { return true; }

 private:
  Feed& feed_;
  hid::InterfaceInfo info_;
};

}  // namespace qel::fuzz
