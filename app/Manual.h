// TForm3, the help window: one editable memo with the built-in help text.
// It opens whole on the screen: smaller where the screen is, and resizable.
#pragma once

#include <QPlainTextEdit>

#include "ui/qt/KVXControls.h"

namespace nirvok {

class TForm3 : public TKVXForm {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
    QPlainTextEdit* Memo1 = nullptr;
    // The size the help opens at where the screen has room for it.
    static constexpr QSize kSize{595, 517};

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace nirvok
