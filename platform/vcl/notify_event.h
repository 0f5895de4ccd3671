// Stand-in for the class library's events. On the home platform an event is
// a closure: an object and one of its member functions ("method pointer"),
// held by the object that raises the event. Here too:
//
//   OnClick = TNotifyEvent(this, &TMyFrm::btnOKClick);
//
// A closure can be replaced, cleared (= nullptr) and compared: two closures
// are equal when they name the same member of the same object, as the home
// library's method pointers are (a window recognises its own handler that
// way before it chains or replaces it). Data() is the object.
//
// Tests may also hand a function object (a lambda); such a closure compares
// equal only to its own copies. An empty closure is not called.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <type_traits>
#include <typeinfo>
#include <utility>

class TObject;

template <class... Args>
class TClosure {
 public:
  TClosure() = default;
  TClosure(std::nullptr_t) {}

  template <class C, class Base>
    requires std::is_base_of_v<Base, C>
  TClosure(C* object, void (Base::*method)(Args...))
      : call_([object, method](Args... args) { (static_cast<Base*>(object)->*method)(std::forward<Args>(args)...); }),
        data_(static_cast<Base*>(object)),
        kind_(&typeid(method)) {
    static_assert(sizeof(method) <= sizeof(code_));
    std::memcpy(code_, &method, sizeof(method));
  }

  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, TClosure> && !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
             std::is_invocable_v<F&, Args...>)
  TClosure(F function) : call_(std::move(function)), id_(NextId()) {}

  void operator()(Args... args) const {
    if (call_) call_(std::forward<Args>(args)...);
  }
  explicit operator bool() const { return static_cast<bool>(call_); }
  // The object of a method closure; null for a function object.
  const void* Data() const { return data_; }

  friend bool operator==(const TClosure& a, const TClosure& b) {
    if (!a.call_ || !b.call_) return !a.call_ && !b.call_;
    if (a.kind_ || b.kind_)
      return a.kind_ && b.kind_ && *a.kind_ == *b.kind_ && a.data_ == b.data_ &&
             std::memcmp(a.code_, b.code_, sizeof(code_)) == 0;
    return a.id_ == b.id_;
  }
  friend bool operator==(const TClosure& a, std::nullptr_t) { return !a.call_; }

 private:
  static long NextId() {
    static long next = 0;
    return ++next;
  }

  std::function<void(Args...)> call_;
  const void* data_ = nullptr;
  const std::type_info* kind_ = nullptr;  // the member pointer's type
  unsigned char code_[2 * sizeof(void*)] = {};
  long id_ = 0;
};

// The plain event: the handler receives the object that raised it.
using TNotifyEvent = TClosure<TObject*>;

// What closing a form does (OnClose may change it): caNone keeps the form
// open, caHide hides it, caFree hides and frees it later, caMinimize hides.
enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = TClosure<TObject*, TCloseAction&>;

// A character typed; the handler may change it, 0 swallows it.
using TKeyPressEvent = TClosure<TObject*, char&>;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
using TShiftState = unsigned;  // ssShift 1, ssAlt 2, ssCtrl 4
using TMouseEvent = TClosure<TObject*, TMouseButton, TShiftState, int, int>;
