// A fresh directory under /tmp, made the working directory for as long as
// the object lives: for runs whose forms write files by the names typed.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace testing_support {

class ScratchDir {
 public:
  ScratchDir() : home_(std::filesystem::current_path()) {
    char tmpl[] = "/tmp/velkapp_test_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    std::filesystem::current_path(dir_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path home_, dir_;
};

}  // namespace testing_support
