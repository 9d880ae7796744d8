#include "liverows.h"

#include <algorithm>

namespace twinsift {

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
    m_groups.clear();
    m_blocks.clear();
    m_orderOf.clear();
    m_changed.clear();
    m_made.clear();
    m_madeRows.clear();
}

void LiveResultRows::Take(GroupHandOver& handOver, ResultRowList& rows)
{
    if (!m_taking)
        return;
    std::vector<std::uint32_t> changed;
    m_changed.resize(m_groups.size() + handOver.started.size());
    for (StartedGroup& started : handOver.started) {
        m_changed[m_groups.size()] = true;
        changed.push_back(static_cast<std::uint32_t>(m_groups.size()));
        m_groups.push_back(std::move(started.group));
        m_orderOf.push_back(started.order);
    }
    for (const JoinedFile& joined : handOver.joined) {
        const auto g = static_cast<std::uint32_t>(joined.group);
        ++m_groups[g].Count;
        if (!m_changed[g]) {
            m_changed[g] = true;
            changed.push_back(g);
        }
    }
    // Most groups grow by a file or two: room for just those, where doubling would leave much of
    // the groups' storage empty. A large group keeps some room ahead, so that it is not copied
    // whole at every hand-over.
    for (const std::uint32_t g : changed) {
        std::vector<TScanResultBye>& items = m_groups[g].Items;
        const auto count = static_cast<std::size_t>(m_groups[g].Count);
        if (items.capacity() < count)
            items.reserve(std::max(count, items.size() + items.size() / 4));
    }
    for (JoinedFile& joined : handOver.joined)
        m_groups[static_cast<std::size_t>(joined.group)].Items.push_back(std::move(joined.file));
    if (handOver.dropped.empty()) {
        MergeRows(changed, rows);
        return;
    }
    // A file that left its group (it changed while the scan read it) can move its group and
    // shrink it: the rows are laid out again from the groups. This is rare.
    for (const DroppedFile& dropped : handOver.dropped) {
        TSearchStatBye& group = m_groups[static_cast<std::size_t>(dropped.group)];
        std::erase_if(group.Items, [&](const TScanResultBye& item) {
            return item.Stamp.device == dropped.device && item.Stamp.inode == dropped.inode;
        });
        // The Items stand in the order found until arranged, so the header now names the
        // first file found that is left.
        group.Count = static_cast<std::int32_t>(group.Items.size());
        m_orderOf[static_cast<std::size_t>(dropped.group)] = dropped.order;
    }
    for (const std::uint32_t g : changed)
        m_changed[g] = false;
    LayOutRows(rows);
}

void LiveResultRows::LayOutRows(ResultRowList& rows)
{
    m_blocks.clear();
    std::size_t total = 0;
    for (std::uint32_t g = 0; g < m_groups.size(); ++g) {
        if (m_groups[g].Items.size() < 2)
            continue;  // no longer a group of copies
        const auto count = static_cast<std::uint32_t>(1 + m_groups[g].Items.size());
        m_blocks.push_back(Block{m_orderOf[g], g, count});
        total += count;
    }
    std::sort(m_blocks.begin(), m_blocks.end(), [](const Block& a, const Block& b) { return a.order < b.order; });
    rows.resize(total);
    TSearchResult* at = rows.data();
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        const TSearchStatBye& group = m_groups[m_blocks[i].group];
        GroupFileOrder(group, m_order, m_files);
        at = WriteGroupRows(group, m_files, static_cast<std::int32_t>(i + 1), at);
    }
}

void LiveResultRows::MergeRows(std::vector<std::uint32_t>& changed, ResultRowList& rows)
{
    if (changed.empty())
        return;
    // The changed groups' rows, made afresh in order.
    std::sort(changed.begin(), changed.end(), [&](std::uint32_t a, std::uint32_t b) { return m_orderOf[a] < m_orderOf[b]; });
    m_made.clear();
    std::size_t madeRows = 0;
    std::erase_if(changed, [&](std::uint32_t g) {
        if (m_groups[g].Items.size() >= 2)
            return false;
        m_changed[g] = false;  // a group left with one file grew back to one: still no rows
        return true;
    });
    for (const std::uint32_t g : changed)
        madeRows += 1 + m_groups[g].Items.size();
    m_madeRows.resize(madeRows);
    TSearchResult* at = m_madeRows.data();
    for (const std::uint32_t g : changed) {
        GroupFileOrder(m_groups[g], m_order, m_files);
        at = WriteGroupRows(m_groups[g], m_files, 0, at);
        m_made.push_back(Block{m_orderOf[g], g, static_cast<std::uint32_t>(1 + m_groups[g].Items.size())});
    }

    // One pass from the back: the changed groups' old rows are passed over, the made ones take
    // their places, and the rows in between move along, numbered by their new place. A group
    // only grows and keeps its place, so the rows written never reach rows still to be read.
    // The list grows in place (GrowingList): only the pages of the rows added are new.
    const std::size_t oldRows = rows.size();
    const std::size_t oldBlocks = m_blocks.size();
    std::size_t droppedRows = 0;
    std::size_t dropped = 0;
    for (const Block& block : m_blocks) {
        if (m_changed[block.group]) {
            droppedRows += block.rows;
            ++dropped;
        }
    }
    const std::size_t newRows = oldRows - droppedRows + madeRows;
    const std::size_t newBlocks = oldBlocks - dropped + m_made.size();
    rows.resize(newRows);
    m_blocks.resize(newBlocks);

    std::size_t readRow = oldRows, writeRow = newRows;
    std::size_t readBlock = oldBlocks, writeBlock = newBlocks;
    std::size_t m = m_made.size();
    std::size_t madeEnd = madeRows;
    auto number = [&](std::size_t firstRow, const Block& block, std::size_t place) {
        const auto id = static_cast<std::int32_t>(place + 1);
        for (std::size_t r = firstRow; r < firstRow + block.rows; ++r)
            rows[r].GroupId = id;
    };
    while (m > 0) {
        if (readBlock > 0 && m_changed[m_blocks[readBlock - 1].group]) {
            readRow -= m_blocks[--readBlock].rows;  // replaced by its made rows
            continue;
        }
        if (readBlock > 0 && m_blocks[readBlock - 1].order > m_made[m - 1].order) {
            const Block block = m_blocks[--readBlock];
            std::move_backward(rows.begin() + static_cast<std::ptrdiff_t>(readRow - block.rows),
                               rows.begin() + static_cast<std::ptrdiff_t>(readRow),
                               rows.begin() + static_cast<std::ptrdiff_t>(writeRow));
            readRow -= block.rows;
            writeRow -= block.rows;
            m_blocks[--writeBlock] = block;
            number(writeRow, block, writeBlock);
        } else {
            const Block block = m_made[--m];
            std::move(m_madeRows.begin() + static_cast<std::ptrdiff_t>(madeEnd - block.rows),
                      m_madeRows.begin() + static_cast<std::ptrdiff_t>(madeEnd),
                      rows.begin() + static_cast<std::ptrdiff_t>(writeRow - block.rows));
            madeEnd -= block.rows;
            writeRow -= block.rows;
            m_blocks[--writeBlock] = block;
            number(writeRow, block, writeBlock);
        }
    }
    for (const std::uint32_t g : changed)
        m_changed[g] = false;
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

void LiveResultRows::ArrangeGroups(ScanGroupList& groups, ResultRowList& rows)
{
    if (!m_arranging)
        return;
    groups.clear();
    groups.reserve(m_blocks.size());  // never moved again while the rows refer to them
    TSearchResult* row = rows.data();
    for (const Block& block : m_blocks) {
        TSearchStatBye& group = groups.emplace_back(std::move(m_groups[block.group]));
        // Its files as BuildResultRows leaves them: ordered once, from the order found. That is
        // the order its rows already show, so each row now refers to the file in its own place.
        SortGroupFiles(group, m_order.SortColumn, m_order.SortDescending);
        (row++)->ReferTo(group);
        for (const TScanResultBye& file : group.Items)
            (row++)->ReferTo(file);
    }
    Reset();
}

}  // namespace twinsift
