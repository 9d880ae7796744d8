#pragma once

#include <QPixmap>
#include <QString>

namespace twinsift {

// The pictures of the program's resources that are not button faces (see art/README.md). A
// missing picture gives a null pixmap, or for the small list pictures a plain drawn stand-in,
// so the window still works.
QPixmap ArtPixmap(const QString& resourcePath);

// DiskImageList: 0 computer, 1 hard disk, 2 closed folder, 3 second folder picture.
QPixmap DiskImage(int index);
// DiskStatImageList: 0 and 1 an empty box, 2 a box with a check mark. Used by the tree and by
// the duplicate list.
QPixmap DiskStatImage(int index);

}  // namespace twinsift
