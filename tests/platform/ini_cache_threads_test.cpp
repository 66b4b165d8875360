// Workers read device descriptions while the window reads settings: the kept parses
// are shared between threads.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/ini_profile.h"
#include "support/temp_dir.h"

namespace qel::ini {
namespace {

using namespace std::chrono_literals;

void setAge(const std::filesystem::path& file, std::chrono::seconds age) {
  const auto when = std::chrono::system_clock::now() - age;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST(IniCacheThreads, ReadersAndAWriterOnManyThreadsSeeWholeValues) {
  test::TempDir dir;
  std::string text = "[S]\n";
  for (int i = 0; i < 200; ++i) text += "K" + std::to_string(i) + "=" + std::to_string(i * 7) + "\n";
  const auto file = dir.write("DeviceFeature.ini", text);
  setAge(file, 1h);
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> readers;
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    readers.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        if (readInt(file, "S", "K" + std::to_string(i)) != i * 7) ++wrong[t];
      }
    });
  }
  // A writer on another key replaces the file meanwhile; the readers' keys never change.
  std::thread writer([&] {
    for (int i = 0; i < 20; ++i) writeInt(file, "W", "Count", i);
  });
  for (auto& reader : readers) reader.join();
  writer.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace qel::ini
