#pragma once

#include <QDialog>

class QLabel;

namespace twinsift {

class TImageEx;

// TFrm_About: a borderless picture with an OK button, shown modally over the main window.
class TFrm_About : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_About(QWidget* owner);

    QLabel* Image1;
    TImageEx* OKBtn;
};

}  // namespace twinsift
