/*
 * Builds a zip archive wholly in memory from named byte items and returns its bytes. buildZip
 * opens an archive on an empty buffer source, and addItems attaches each item through the callback
 * serveItem, which serves the item's bytes with a fixed time. zip_close then compresses, encrypts
 * and writes everything into the buffer, and contentsOf reads it back. The items' bytes are only
 * viewed, so the items must live until zip_close returns.
 */
#include "knowledge/zip_writer.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qel {
namespace {

struct SourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceFree>;

struct ArchiveDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

// Always returns false, so a caller can write return failed(...). A null error pointer skips the
// message.
bool failed(std::string* error, const std::string& what, zip_error_t* zipError) {
  if (error) *error = what + ": " + zip_error_strerror(zipError);
  return false;
}

zip_uint16_t methodOf(ZipEncryption encryption) {
  switch (encryption) {
    case ZipEncryption::TraditionalPkware:
      return ZIP_EM_TRAD_PKWARE;
    case ZipEncryption::Aes256:
      return ZIP_EM_AES_256;
    case ZipEncryption::None:
      break;
  }
  return ZIP_EM_NONE;
}

// Serves one item's bytes with a fixed modification time. The time must come from
// the source itself: the traditional encryption header derives its password check
// byte from the source's time, so setting the time on the entry afterwards would
// make the archive unreadable.
struct ItemSource {
  std::string_view bytes;
  std::time_t modified = 0;
  std::size_t offset = 0;
  zip_error_t error{};
};

zip_int64_t serveItem(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto& item = *static_cast<ItemSource*>(userdata);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      // Resetting on open lets libzip read the same item again from its start.
      item.offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      // Copies what is left, up to length. For 100 bytes at offset 64 with length 4096, it copies
      // 36; the next read returns 0, which ends the item.
      const std::size_t n = std::min<std::size_t>(length, item.bytes.size() - item.offset);
      std::memcpy(data, item.bytes.data() + item.offset, n);
      item.offset += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* stat = static_cast<zip_stat_t*>(data);
      zip_stat_init(stat);
      stat->size = item.bytes.size();
      stat->mtime = item.modified;
      stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      // For a stat, libzip expects the number of bytes written into data.
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&item.error, data, length);
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      // Any other command fails with ZIP_ER_OPNOTSUPP, which ZIP_SOURCE_ERROR then hands back.
      zip_error_set(&item.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// sources must outlive zip_close: libzip reads the items only then.
bool addItems(zip_t* archive, const std::vector<ZipWriteItem>& items, const ZipWriteOptions& options,
              std::vector<std::unique_ptr<ItemSource>>& sources, std::string* error) {
  for (const auto& item : items) {
    // Each ItemSource sits behind its own unique_ptr, so its address, given to libzip as userdata,
    // stays the same when the vector grows.
    sources.push_back(std::make_unique<ItemSource>());
    ItemSource& served = *sources.back();
    served.bytes = item.bytes;
    served.modified = options.modified;
    zip_error_init(&served.error);
    zip_source_t* data = zip_source_function(archive, serveItem, &served);
    if (!data) return failed(error, "cannot add " + item.name, zip_get_error(archive));
    const zip_int64_t index = zip_file_add(archive, item.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // The archive did not take the source when adding failed, so it is freed here.
      zip_source_free(data);
      return failed(error, "cannot add " + item.name, zip_get_error(archive));
    }
    const auto at = static_cast<zip_uint64_t>(index);
    // Every item is deflated at level 9. Encryption with the shared password is set only when the
    // options ask for it.
    if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, 9) != 0 ||
        (options.encryption != ZipEncryption::None &&
         zip_file_set_encryption(archive, at, methodOf(options.encryption), options.password.c_str()) != 0)) {
      return failed(error, "cannot set up " + item.name, zip_get_error(archive));
    }
  }
  return true;
}

std::optional<std::string> contentsOf(zip_source_t* source, std::string* error) {
  if (zip_source_open(source) != 0) {
    failed(error, "cannot read the built archive", zip_source_error(source));
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  zip_int64_t got;
  while ((got = zip_source_read(source, buffer, sizeof buffer)) > 0)
    bytes.append(buffer, static_cast<std::size_t>(got));
  // A final read of zero means the end; a negative value is a read error.
  const bool ok = got == 0;
  if (!ok) failed(error, "cannot read the built archive", zip_source_error(source));
  zip_source_close(source);
  if (!ok) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<std::string> buildZip(const std::vector<ZipWriteItem>& items, const ZipWriteOptions& options,
                                    std::string* error) {
  zip_error_t zipError;
  zip_error_init(&zipError);
  Source source(zip_source_buffer_create(nullptr, 0, 0, &zipError));
  if (!source) {
    failed(error, "cannot create a buffer", &zipError);
    zip_error_fini(&zipError);
    return std::nullopt;
  }
  // Declared before the archive: discarding it still calls into the item sources.
  std::vector<std::unique_ptr<ItemSource>> sources;
  // The archive takes a reference; ours keeps the buffer alive after zip_close.
  zip_source_keep(source.get());
  std::unique_ptr<zip_t, ArchiveDiscard> archive(zip_open_from_source(source.get(), ZIP_TRUNCATE, &zipError));
  if (!archive) {
    zip_source_free(source.get());  // the reference the archive did not take
    failed(error, "cannot start an archive", &zipError);
    zip_error_fini(&zipError);
    return std::nullopt;
  }
  // Later failures take their messages from the archive instead.
  zip_error_fini(&zipError);
  if (!addItems(archive.get(), items, options, sources, error)) return std::nullopt;
  if (zip_close(archive.get()) != 0) {
    failed(error, "cannot write the archive", zip_get_error(archive.get()));
    return std::nullopt;
  }
  archive.release();  // zip_close freed it
  // The buffer now holds the finished archive. Our kept reference is freed when source goes out of
  // scope after this read.
  return contentsOf(source.get(), error);
}

}  // namespace qel
