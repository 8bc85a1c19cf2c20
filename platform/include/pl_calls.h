// Test seams, one pattern for all: a module routes what a test may replace through a table of
// calls, a plain struct of function pointers, kept in a module variable beside a constant
// table of the defaults. A test installs its own calls with a PL_CallsGuard, which puts the
// defaults back when its scope ends, so no replacement outlives the test that made it.
#pragma once
#include <cstring>
#include <type_traits>

template <typename Calls>
class PL_CallsGuard {
    static_assert(std::is_trivially_copyable_v<Calls>, "a table of calls is plain data");

public:
    // Installs `replacement` in `slot` until the guard goes.
    PL_CallsGuard(Calls& slot, const Calls& defaults, const Calls& replacement)
        : slot_(slot), defaults_(defaults)
    {
        slot_ = replacement;
    }
    // Installs the defaults, for a test that then changes single calls through ->.
    PL_CallsGuard(Calls& slot, const Calls& defaults) : PL_CallsGuard(slot, defaults, defaults) {}
    ~PL_CallsGuard() { slot_ = defaults_; }
    PL_CallsGuard(const PL_CallsGuard&) = delete;
    PL_CallsGuard& operator=(const PL_CallsGuard&) = delete;

    Calls* operator->() { return &slot_; }

private:
    Calls& slot_;
    const Calls& defaults_;
};

// True when `slot` holds exactly the defaults (checked after every test).
template <typename Calls>
bool PL_CallsAreDefault(const Calls& slot, const Calls& defaults)
{
    static_assert(std::is_trivially_copyable_v<Calls>, "a table of calls is plain data");
    return std::memcmp(&slot, &defaults, sizeof(Calls)) == 0;
}
