// What a process on the virtual device bus sends the program: socket names in the
// bus folder, the attributes object of an interface, and the byte stream of frames
// (cut into pieces at the fuzzer's choice, as a socket delivers them).

#include <cstddef>
#include <cstdint>
#include <string>

#include "device/bus_frame.h"
#include "device/hid_bus.h"
#include "fuzz_feed.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qel::fuzz::silenceDebugLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = qel::fuzz::asText(data, size);
  if (const auto name = qel::hid::parseBusSocketName(text)) {
    qel::hid::busInterfacePath(qel::hid::busSocketFileName(*name));
  }
  qel::hid::isBleSocketName(text);
  std::string error;
  qel::hid::parseBusAttributes(text, &error);

  qel::fuzz::Feed feed(data, size);
  qel::bus::FrameDecoder decoder(feed.byte() & 1 ? qel::bus::kHidTypesToProgram : qel::bus::kBleTypesToProgram);
  while (!feed.empty()) {
    std::uint8_t piece[64];
    const std::size_t length = feed.take({piece, 1 + feed.byte() % sizeof piece});
    decoder.append({piece, length});
    qel::bus::Frame frame;
    qel::bus::FrameDecoder::Result result;
    while ((result = decoder.next(frame)) == qel::bus::FrameDecoder::Result::Frame) {
    }
    if (result != qel::bus::FrameDecoder::Result::NeedMore) break;
  }
  return 0;
}
