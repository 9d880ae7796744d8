#pragma once

#include "criteria.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace twinsift {

class DiskDirTree;
class DriveSource;
class FileSystem;

// Page 0 of DataNotebook: the scan criteria on the left, the drive and folder tree on the right.
class CriteriaPage : public QWidget {
    Q_OBJECT
public:
    CriteriaPage(FileSystem& fs, DriveSource& drives, QWidget* parent = nullptr);

    // The criteria as the controls hold them now.
    ScanCriteria Criteria() const;
    // The controls' values after a reset of the main window.
    void ResetCriteria();

    QRadioButton* rbScanFileBye;
    QRadioButton* rbAllFiles;
    QRadioButton* rbDocumentfiles;
    QRadioButton* rbPicturePhoto;
    QRadioButton* rbMusic;
    QRadioButton* rbVideoMovies;
    QCheckBox* cbFileSize;
    QCheckBox* cbFileModifyTime;
    QCheckBox* cbUserFileSize;
    QSpinBox* sedUserFileSize;
    DiskDirTree* tvDiskDir;
};

}  // namespace twinsift
