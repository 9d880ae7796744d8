#pragma once

#include <QWidget>

namespace twinsift {

// TFrm_Start: the splash window shown while the settings are read and the update check runs.
// It holds one picture and reacts to nothing.
class TFrm_Start : public QWidget {
    Q_OBJECT
public:
    explicit TFrm_Start(QWidget* parent = nullptr);
};

}  // namespace twinsift
