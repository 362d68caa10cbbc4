// Owners of what the storage opens and makes on the way: a file handle that closes when it goes, a
// file that is deleted when it goes unless kept, and a cleanup that runs only when a raise leaves
// its scope. Cleanups run inside an error frame of their own: an error they raise is dropped, and
// the error being raised stays the one the caller sees.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "platform/dos/file.h"

namespace dbf {

// Keeps the pending error of its making: pending again when it goes, whatever was raised between.
class KeptError {
 public:
  KeptError();
  ~KeptError();
  KeptError(const KeptError&) = delete;
  KeptError& operator=(const KeptError&) = delete;

 private:
  uint16_t id_;
  bool hasText_;
  std::string text_;
};

template <class Cleanup>
class OnRaise {
 public:
  explicit OnRaise(Cleanup cleanup)
      : cleanup_(std::move(cleanup)), raising_(std::uncaught_exceptions()) {}
  ~OnRaise() {
    if (armed_ && std::uncaught_exceptions() > raising_) {
      KeptError kept;
      runDroppingErrors(cleanup_);
    }
  }
  OnRaise(const OnRaise&) = delete;
  OnRaise& operator=(const OnRaise&) = delete;
  // The work succeeded: nothing to undo.
  void disarm() { armed_ = false; }

 private:
  template <class Work>
  static void runDroppingErrors(Work& work) {
    try {
      work();
    } catch (...) {
    }
  }
  Cleanup cleanup_;
  int raising_;
  bool armed_ = true;
};

// An open file handle; closed when the owner goes.
class FileHandle {
 public:
  FileHandle() = default;
  ~FileHandle() { reset(); }
  FileHandle(FileHandle&& other) noexcept : handle_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    reset(other.release());
    return *this;
  }
  dos::Handle get() const { return handle_; }
  // Where an open puts the handle it made (the owner must hold none).
  dos::Handle* out() { return &handle_; }
  dos::Handle release() { return std::exchange(handle_, 0); }
  void reset(dos::Handle handle = 0);

 private:
  dos::Handle handle_ = 0;
};

// A file made on the way (a temporary name): deleted when the owner goes, unless kept.
class MadeFile {
 public:
  MadeFile(std::string name, bool anyNames) : name_(std::move(name)), anyNames_(anyNames) {}
  ~MadeFile();
  MadeFile(const MadeFile&) = delete;
  MadeFile& operator=(const MadeFile&) = delete;
  const std::string& name() const { return name_; }
  void keep() { kept_ = true; }

 private:
  std::string name_;
  bool anyNames_;
  bool kept_ = false;
};

}  // namespace dbf
