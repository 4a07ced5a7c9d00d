#include "files/FileBytes.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace krv {
namespace {

namespace fs = std::filesystem;

fs::path ToPath(const std::string& path) {
  return fs::path(std::u8string(path.begin(), path.end()));
}

// A name beside the target that no other writer of this process or another uses.
fs::path TemporaryBeside(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path name = target;
  name += ".tmp-" + std::to_string(stamp) + "-" + std::to_string(counter++);
  return name;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path) {
  std::ifstream in(ToPath(path), std::ios::binary);
  if (!in)
    return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad())
    return std::nullopt;
  return bytes;
}

bool OrdinaryFileExists(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(ToPath(path), error);
}

bool ReplaceFileBytes(const std::string& path, std::span<const std::uint8_t> bytes,
                      std::string& error) {
  const fs::path target = ToPath(path);
  std::error_code code;
  if (fs::is_directory(target, code)) {
    error = "it is a folder";
    return false;
  }
  const fs::path temporary = TemporaryBeside(target);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "the file cannot be created there";
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      fs::remove(temporary, code);
      error = "the file cannot be written (is the disk full?)";
      return false;
    }
  }
  fs::rename(temporary, target, code);
  if (code) {
    fs::remove(temporary, code);
    error = "the file cannot be replaced (is it read-only or in use?)";
    return false;
  }
  return true;
}

}  // namespace krv
