// Scratch files and directories for fuzz targets: named by the process, so two
// runs at once keep apart, and removed when the run ends. Keep one in a
// function-local static.
#pragma once
#include <filesystem>
#include <string>
#include <system_error>
#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace fuzzscratch {

inline std::filesystem::path InTemp(const std::string& name) {
#if defined(_WIN32)
  const int id = 0;
#else
  const int id = int(::getpid());
#endif
  return std::filesystem::temp_directory_path() / (std::to_string(id) + "-" + name);
}

class File {
 public:
  explicit File(const std::string& name) : path_(InTemp(name).string()) {}
  ~File() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A directory, made now; `path()` ends in a separator.
class Dir {
 public:
  explicit Dir(const std::string& name) : path_(InTemp(name)) { std::filesystem::create_directories(path_); }
  ~Dir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  Dir(const Dir&) = delete;
  Dir& operator=(const Dir&) = delete;
  std::string path() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

}  // namespace fuzzscratch
