#pragma once

// Reads CSV back the way a careful reader would (RFC 4180: quoted fields may hold commas,
// doubled quotes and line breaks; records end in CR LF), keeping every byte of the fields.

#include <string>
#include <string_view>
#include <vector>

namespace twinsift::testing {

using CsvRecord = std::vector<std::string>;

// The records of the text; an empty vector when a quote is left open or a record does not end
// in CR LF.
inline std::vector<CsvRecord> ReadCsv(std::string_view text)
{
    std::vector<CsvRecord> records;
    CsvRecord record;
    std::string field;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            for (++i;; ++i) {
                if (i >= text.size())
                    return {};
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i];
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n')
                field += text[i++];
        }
        record.push_back(std::move(field));
        field.clear();
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        if (text.substr(i, 2) != "\r\n")
            return {};
        i += 2;
        records.push_back(std::move(record));
        record.clear();
    }
    return records;
}

}  // namespace twinsift::testing
