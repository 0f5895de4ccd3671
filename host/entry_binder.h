// EntryBinder: binds a client library's entries into the typed slots of an
// object, from one table that names each slot once with its ordinal or its
// export name.
//
//   struct Lib { FreeFn pFree = nullptr; ReadFn pRead = nullptr; FARPROC pSeven = nullptr; };
//   constexpr EntryBinder::Row<Lib> kRows[] = {
//       EntryBinder::ByOrdinal<&Lib::pFree>(5),
//       EntryBinder::ByName<&Lib::pRead>("Read"),
//       EntryBinder::ByOrdinal<&Lib::pSeven>(7, EntryBinder::kOptional),
//   };
//   if (const auto* missing = EntryBinder::Bind(handle, lib, kRows)) throw ...;
//
// Bind looks every row up in table order and stores the address in its slot,
// cast to the slot's own type (kst::libraries::EntryAs); an entry the library
// lacks leaves its slot null. It answers the first required row that was
// missing, or null when the library has them all; what a missing entry means
// (which error, what to release) is the caller's to say. Nothing is loaded or
// freed here. Find reads a slot back by the row's name, for tables that are
// also looked up by name.
#pragma once

#include <span>
#include <string_view>

#include "platform/win32/libraries.h"
#include "platform/win32/win_types.h"

namespace EntryBinder {

inline constexpr bool kRequired = true;
inline constexpr bool kOptional = false;

template <class Owner>
struct Row {
  const char* name;  // the export name, or the table's name for an entry found by ordinal
  int ordinal;       // 0: found by name
  bool required;
  void (*store)(Owner&, FARPROC);
  FARPROC (*load)(const Owner&);

  FARPROC LookUp(HMODULE library) const {
    return GetProcAddress(library, ordinal ? MAKEINTRESOURCEA(ordinal) : name);
  }
};

namespace detail {

template <class M>
struct SlotOf;
template <class O, class F>
struct SlotOf<F O::*> {
  using Owner = O;
  using Type = F;
};

template <auto Member>
constexpr Row<typename SlotOf<decltype(Member)>::Owner> MakeRow(const char* name, int ordinal, bool required) {
  using Owner = typename SlotOf<decltype(Member)>::Owner;
  using Type = typename SlotOf<decltype(Member)>::Type;
  return {name, ordinal, required,
          [](Owner& owner, FARPROC address) { owner.*Member = kst::libraries::EntryAs<Type>(address); },
          [](const Owner& owner) {
            // Back to the carrier type, through the generic function pointer.
            return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(owner.*Member));
          }};
}

}  // namespace detail

// `name` is how the table knows an entry found by ordinal (for Find and for
// the caller's messages).
template <auto Member>
constexpr auto ByOrdinal(int ordinal, bool required = kRequired, const char* name = nullptr) {
  return detail::MakeRow<Member>(name, ordinal, required);
}

template <auto Member>
constexpr auto ByName(const char* name, bool required = kRequired) {
  return detail::MakeRow<Member>(name, 0, required);
}

template <class Owner>
const Row<Owner>* Bind(HMODULE library, Owner& owner, std::span<const Row<Owner>> rows) {
  const Row<Owner>* missing = nullptr;
  for (const Row<Owner>& row : rows) {
    const FARPROC address = row.LookUp(library);
    row.store(owner, address);
    if (!address && row.required && !missing) missing = &row;
  }
  return missing;
}

template <class Owner, size_t N>
const Row<Owner>* Bind(HMODULE library, Owner& owner, const Row<Owner> (&rows)[N]) {
  return Bind(library, owner, std::span<const Row<Owner>>(rows));
}

// The address in the slot of the row named `name`; null when no row has
// that name or its slot is empty.
template <class Owner>
FARPROC Find(const Owner& owner, std::span<const Row<Owner>> rows, std::string_view name) {
  for (const Row<Owner>& row : rows)
    if (row.name && name == row.name) return row.load(owner);
  return nullptr;
}

}  // namespace EntryBinder
