#pragma once

#include "drives.h"
#include "filesystem.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace twinsift {

class TImageEx;

// One line of a file's properties: what it is and its value.
struct PropertyLine {
    QString label;
    QString value;
};

// The lines the property window shows for `path`: full path, size in bytes, the three times,
// owner, permissions, hard links and the drive (the fixed drive whose folder holds the path).
// Without details (the file is gone) only the path and a line saying so.
std::vector<PropertyLine> FilePropertyLines(const std::string& path, const std::optional<FileSystem::Details>& details,
                                            const std::vector<FixedDrive>& drives);

// "rw-r--r-- (0644)", with the set-id and sticky bits where ls shows them.
QString PermissionText(std::uint32_t permissions);

// TFrm_Property: a small borderless window in the program's look with a file's properties. It
// closes with its OK button and deletes itself when closed.
class TFrm_Property : public QDialog {
    Q_OBJECT
public:
    TFrm_Property(const std::vector<PropertyLine>& lines, QWidget* owner);

    TImageEx* OKBtn;
};

}  // namespace twinsift
