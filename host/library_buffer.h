// LibraryBuffer: the one guard of a buffer that a client library hands out.
//
// A library entry fills an out pointer (Out()) with a buffer of its own; the
// guard gives that buffer back exactly once, through the release the library
// names for it (a release entry, or a lambda around one that needs more
// arguments, such as an array's count or a module's name), on every path out
// of the scope. Nothing else in the module releases a library buffer.
//
//   - Release() gives it back now (for a library that wants several buffers
//     back in a given order); the destructor then does nothing more.
//   - Forget() drops a pointer the module does not own: after a call that
//     reports failure, the library keeps whatever it left in the out slot.
//   - A null buffer is never handed to the release. An empty release (a
//     library without that entry) leaves the buffer to the library: better a
//     leak than a call through null.
//   - Copy(length) copies exactly `length` bytes, NUL bytes included (a
//     length of 0 or less gives ""); Text() copies up to the first NUL.
#pragma once

#include <functional>
#include <string>
#include <utility>

template <class T = char>
class LibraryBuffer {
 public:
  using Releaser = std::function<void(T*)>;

  explicit LibraryBuffer(Releaser release) : release_(std::move(release)) {}
  ~LibraryBuffer() { ReleaseNow(); }
  LibraryBuffer(const LibraryBuffer&) = delete;
  LibraryBuffer& operator=(const LibraryBuffer&) = delete;

  // The out pointer for the library; set to null before each call. Anything
  // the slot still holds is given back first.
  T** Out() {
    ReleaseNow();
    return &data_;
  }
  T* Get() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }

  std::string Copy(long long length) const {
    return data_ && length > 0 ? std::string(Bytes(), static_cast<size_t>(length)) : std::string();
  }
  std::string Text() const { return data_ ? std::string(Bytes()) : std::string(); }

  void Release() { ReleaseNow(); }
  void Forget() { data_ = nullptr; }

 private:
  const char* Bytes() const { return reinterpret_cast<const char*>(data_); }
  void ReleaseNow() {
    T* data = std::exchange(data_, nullptr);
    if (data && release_) release_(data);
  }

  Releaser release_;
  T* data_ = nullptr;
};
