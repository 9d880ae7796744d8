#include "liverows.h"

#include <algorithm>

namespace twinsift {

void GrowRowStorage(ResultRowList& rows, std::size_t capacity)
{
    const std::size_t made = rows.size();
    rows.resize(capacity);  // every row is written: its pages are taken now
    rows.resize(made);
}

void LiveResultRows::Start(const SortOrder& order)
{
    Reset();
    m_taking = true;
    m_order = order;
}

void LiveResultRows::Reset()
{
    m_taking = false;
    m_arranging = false;
    m_blocks.clear();
    m_orderOf.clear();
    m_changed.clear();
    m_made.clear();
    m_madeRows.clear();
}

void LiveResultRows::Take(GroupHandOver& handOver, ScanGroupList& groups, ResultRowList& rows)
{
    if (!m_taking)
        return;
    std::vector<std::uint32_t> changed;
    m_changed.resize(groups.size() + handOver.started.size());
    for (StartedGroup& started : handOver.started) {
        m_changed[groups.size()] = true;
        changed.push_back(static_cast<std::uint32_t>(groups.size()));
        groups.push_back(std::move(started.group));
        m_orderOf.push_back(started.order);
    }
    for (JoinedFile& joined : handOver.joined) {
        const auto g = static_cast<std::uint32_t>(joined.group);
        groups[g].Items.push_back(std::move(joined.file));
        ++groups[g].Count;
        if (!m_changed[g]) {
            m_changed[g] = true;
            changed.push_back(g);
        }
    }
    MergeRows(changed, groups, rows);
}

void LiveResultRows::MergeRows(std::vector<std::uint32_t>& changed, const ScanGroupList& groups, ResultRowList& rows)
{
    if (changed.empty())
        return;
    // The changed groups' rows, made afresh in order.
    std::sort(changed.begin(), changed.end(), [&](std::uint32_t a, std::uint32_t b) { return m_orderOf[a] < m_orderOf[b]; });
    m_made.clear();
    std::size_t madeRows = 0;
    for (const std::uint32_t g : changed)
        madeRows += 1 + groups[g].Items.size();
    m_madeRows.resize(madeRows);
    TSearchResult* at = m_madeRows.data();
    for (const std::uint32_t g : changed) {
        GroupFileOrder(groups[g], m_order, m_files);
        at = WriteGroupRows(groups[g], m_files, 0, at);
        m_made.push_back(Block{m_orderOf[g], g, static_cast<std::uint32_t>(1 + groups[g].Items.size())});
    }

    // The changed groups' old rows go: the rows after them move up.
    std::size_t from = m_blocks.size();  // the first block that moves
    std::size_t read = 0;
    std::size_t write = 0;
    std::size_t kept = 0;
    for (std::size_t b = 0; b < m_blocks.size(); ++b) {
        const Block block = m_blocks[b];
        if (m_changed[block.group]) {
            from = std::min(from, kept);
        } else {
            if (write != read)
                std::move(rows.begin() + read, rows.begin() + read + block.rows, rows.begin() + write);
            write += block.rows;
            m_blocks[kept++] = block;
        }
        read += block.rows;
    }
    m_blocks.resize(kept);
    for (const std::uint32_t g : changed)
        m_changed[g] = false;

    // The made rows are merged in from the back, so every row moves once, and only those after
    // the first one merged in. The list's storage grows in large steps (see KeepRowsAhead).
    const std::size_t total = write + madeRows;
    if (rows.capacity() < total)
        GrowRowStorage(rows, total + total / 2 + 1024);
    rows.resize(std::max(rows.size(), total));
    std::size_t end = total;    // rows placed from here on
    std::size_t oldEnd = write; // the kept rows not placed yet end here
    std::size_t b = m_blocks.size();
    std::size_t m = m_made.size();
    std::size_t madeEnd = madeRows;
    m_blocks.resize(m_blocks.size() + m_made.size());
    while (m > 0) {
        if (b > 0 && m_blocks[b - 1].order > m_made[m - 1].order) {
            const Block block = m_blocks[--b];
            std::move_backward(rows.begin() + oldEnd - block.rows, rows.begin() + oldEnd, rows.begin() + end);
            oldEnd -= block.rows;
            end -= block.rows;
            m_blocks[b + m] = block;
        } else {
            const Block block = m_made[--m];
            std::move(m_madeRows.begin() + madeEnd - block.rows, m_madeRows.begin() + madeEnd, rows.begin() + end - block.rows);
            madeEnd -= block.rows;
            end -= block.rows;
            m_blocks[b + m] = block;
        }
    }
    from = std::min(from, b);
    rows.resize(total);

    // The groups are numbered by their place, from the first that moved.
    std::size_t row = 0;
    for (std::size_t k = 0; k < from; ++k)
        row += m_blocks[k].rows;
    for (std::size_t k = from; k < m_blocks.size(); ++k) {
        const auto id = static_cast<std::int32_t>(k + 1);
        for (std::uint32_t r = 0; r < m_blocks[k].rows; ++r)
            rows[row++].GroupId = id;
    }
}

RowCounts LiveResultRows::Finish(ResultRowList& rows)
{
    if (!m_taking)
        return {};
    m_taking = false;
    m_arranging = true;
    RowCounts counts;
    counts.groups = static_cast<std::int32_t>(m_blocks.size());
    counts.files = static_cast<std::int32_t>(rows.size() - m_blocks.size());
    return counts;
}

void LiveResultRows::ArrangeGroups(ScanGroupList& groups)
{
    if (!m_arranging)
        return;
    // The groups in the rows' order, moved in place: each swap puts one where it belongs.
    std::vector<std::uint32_t> to(groups.size());
    for (std::size_t k = 0; k < m_blocks.size(); ++k)
        to[m_blocks[k].group] = static_cast<std::uint32_t>(k);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        while (to[i] != i) {
            const std::uint32_t j = to[i];
            std::swap(groups[i], groups[j]);
            std::swap(to[i], to[j]);
        }
    }
    // Their files as BuildResultRows leaves them: ordered once, from the order found.
    for (TSearchStatBye& group : groups)
        SortGroupFiles(group, m_order.SortColumn, m_order.SortDescending);
    Reset();
}

}  // namespace twinsift
