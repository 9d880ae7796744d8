#pragma once

#include <cstdint>
#include <vector>

namespace twinsift::matching {

// The groups of every size by their first file's key at one stage: an open-addressing table of
// 8-byte slots, each a 32-bit hash and a value the caller gives meaning to (a group, or a bucket
// of several). The key itself is never stored: it is read from the group's first file when two
// hashes agree. A million groups of one cost 16 MB here, where a node-based map costs five times
// that.
class GroupIndex {
public:
    static constexpr std::int32_t kEmpty = INT32_MIN;

    // The value stored under the key that `same` recognises among the values of hash `hash`, or
    // nullptr.
    template <typename Same>
    std::int32_t* Find(std::uint32_t hash, Same same)
    {
        if (m_slots.empty())
            return nullptr;
        for (std::size_t i = hash & Mask();; i = (i + 1) & Mask()) {
            Slot& slot = m_slots[i];
            if (slot.value == kEmpty)
                return nullptr;
            if (slot.hash == hash && same(slot.value))
                return &slot.value;
        }
    }

    // As Find, but adds an empty value (kEmpty) when the key is not there yet.
    template <typename Same>
    std::int32_t& FindOrAdd(std::uint32_t hash, Same same)
    {
        if ((m_used + 1) * 2 > m_slots.size())
            Grow();
        for (std::size_t i = hash & Mask();; i = (i + 1) & Mask()) {
            Slot& slot = m_slots[i];
            if (slot.value == kEmpty) {
                slot.hash = hash;
                ++m_used;
                return slot.value;
            }
            if (slot.hash == hash && same(slot.value))
                return slot.value;
        }
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::int32_t value = kEmpty;
    };

    std::size_t Mask() const { return m_slots.size() - 1; }

    // A value added by FindOrAdd is set by the caller before the next call, so every used slot
    // moves with its value.
    void Grow()
    {
        std::vector<Slot> old(m_slots.empty() ? 16 : m_slots.size() * 2);
        old.swap(m_slots);
        for (const Slot& s : old) {
            if (s.value == kEmpty)
                continue;
            std::size_t i = s.hash & Mask();
            while (m_slots[i].value != kEmpty)
                i = (i + 1) & Mask();
            m_slots[i] = s;
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
};

}  // namespace twinsift::matching
