#pragma once

#include <map>
#include <string>

#include <QFrame>
#include <QStringList>

#include "common/json.h"

class ObservedText;
class QBoxLayout;
class QLayout;
class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace settings_ui {

QLabel* text_label(const QString& text, QWidget* parent, double points = 11, bool bold = false,
                   const char* name = nullptr);
// A note fixed at `width` pixels at most, keeping room for all its lines.
QLabel* note(const QString& text, QWidget* parent, int width);

} // namespace settings_ui

// One area of the settings page: a titled panel that shows its own preferences as loaded and
// writes them back into the record the page stores. The page never names their keys.
class SettingsPanel : public QFrame
{
    Q_OBJECT
public:
    SettingsPanel(const QString& title, const QString& description, const char* name,
                  QWidget* parent);

    // Puts this panel's values into `values`, the record about to be stored.
    virtual void write(Json& values) const;

Q_SIGNALS:
    // The user changed one of this panel's values.
    void changed();

protected:
    QVBoxLayout* column() const;
    // A text kept under `key`.
    ObservedText* add_text(const char* key, const Json& loaded);
    // A labelled choice box for `key`, the label over the box, at the end of `row`.
    ObservedText* add_choice(QLayout* row, const QString& label, const char* key,
                             const QStringList& values, const Json& loaded, QWidget* parent);
    // A check box for the switch `key`.
    QCheckBox* add_switch(const QString& text, const char* key, const Json& loaded,
                          QWidget* parent);
    ObservedText* text(const char* key) const { return m_texts.at(key); }
    // Called once the panel is built: what the user does from then on counts as a change.
    void watch_changes();

private:
    std::map<std::string, ObservedText*> m_texts;
    std::map<std::string, QCheckBox*> m_switches;
};
