// The time a machine folder's bank lives on. Every step the bank takes is
// stamped with its clock, and a request ends when that clock's day passes
// its expected day, so the folder keeps one kind of clock for every run:
// this machine's own (a run without --clock), or a clock each run sets
// (--clock, for tests and demonstrations, where every run on the folder
// says when it is). The first run that prepares the folder decides, and
// "clock.txt" of the folder keeps its word ("machine" or "set") for every
// later run. A run of the other kind is refused before the bank is
// touched: a set clock a year ahead on a folder of real work would end
// every waiting request, and the machine's clock on a folder of set days
// would end every request of its story.
#pragma once

#include <string>

namespace quovan {

// Keeps the kind of clock of the chosen machine folder, which exists: set
// by this run when none is (`set_clock`: the run gave --clock), else the
// one set, which must be the same. False with *error naming the folder,
// its kind and what lets the run go on, or the file and why it cannot be
// read or written; a file that holds neither word is named with how to
// write it by hand, never guessed.
bool KeepClockKind(bool set_clock, std::string* error);

// The zone the folder's bank lives in ("zone.txt" of the chosen machine
// folder, one tz database name: its first run's zone), so that every shell
// of the folder reckons the bank's day, stamps and expiries alike whatever
// zone it runs in: the zone kept, or, while none is, this process's. False
// with *error naming the file, what it holds and how to mend it.
bool FolderBankZone(std::string* zone, std::string* error);
// Keeps `zone` as the folder's (which exists) when none is kept yet.
bool KeepBankZone(const std::string& zone, std::string* error);
// Stops the desktop's clock at a set time ("yyyymmddhhnnss", --clock) read
// in the bank's zone. False with *error naming the time and the zone when
// the zone's clocks skip it or pass it twice.
bool SetClockInZone(const std::string& clock, const std::string& zone, std::string* error);
// A set clock never runs the bank's day back: false with *error naming both
// times when `clock` stands on a day before the latest step the bank took.
// A bank that cannot be opened is left to tell that itself.
bool ClockNotBeforeLastStep(const std::string& clock, std::string* error);

}  // namespace quovan
