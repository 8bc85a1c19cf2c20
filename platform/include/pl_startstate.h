// A module's way back to its start state: a copy of its variables as the program started,
// taken once, put back by Restore. Define it after the variables it keeps, in the same file,
// so it copies their initial values.
#pragma once
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

class PL_StartState {
public:
    template <typename... T>
    explicit PL_StartState(T&... variables)
    {
        (Keep(variables), ...);
    }
    void Restore() const
    {
        for (const Kept& k : kept_)
            std::memcpy(k.at, k.bytes.get(), k.size);
    }

private:
    struct Kept {
        void* at;
        size_t size;
        std::unique_ptr<unsigned char[]> bytes;
    };
    template <typename T>
    void Keep(T& variable)
    {
        static_assert(std::is_trivially_copyable_v<T>, "kept as bytes");
        Kept k{&variable, sizeof(T), std::make_unique<unsigned char[]>(sizeof(T))};
        std::memcpy(k.bytes.get(), &variable, sizeof(T));
        kept_.push_back(std::move(k));
    }
    std::vector<Kept> kept_;
};
