/*
 * Provides label helpers and the SettingsPanel base: a frame with a heading, a description and
 * registries of text values and switches keyed by preference name. Subclasses call add_text,
 * add_choice or add_switch while building. These fill each control from the loaded record and
 * register it. watch_changes then connects the registered controls to changed, and write copies
 * every registered value back under its key. Both registries are maps keyed by preference name, so
 * registering the same key twice keeps only the last control.
 */
#include "settings/ui/settings_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

#include "common/observed_text.h"
#include "common/text.h"
#include "reminders/due_reminders.h"
#include "store/preferences_store.h"
#include "widgets/accessibility.h"
#include "widgets/choice_combobox.h"
#include "widgets/form_fields.h"
#include "widgets/style.h"

namespace {

// The width of each choice box, in characters.
constexpr int CHOICE_CHARS = 26;

} // namespace

namespace settings_ui {

QLabel* text_label(const QString& text, QWidget* parent, double points, bool bold, const char* name)
{
    auto* label = new QLabel(text, parent);
    style::style_label(label, points, bold, style::INK);
    label->setWordWrap(true);
    // The object name is set only when one is given.
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

QLabel* note(const QString& text, QWidget* parent, int width)
{
    // Notes are 10-point, not bold, and wrapped to the given width.
    auto* label = text_label(text, parent, 10);
    style::wrap_label(label, width);
    return label;
}

} // namespace settings_ui

SettingsPanel::SettingsPanel(const QString& title, const QString& description, const char* name,
                             QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QLatin1String(name));
    style::set_role(this, style::role::SETTINGS_PANEL);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 18);
    layout->setSpacing(10);
    auto* heading = settings_ui::text_label(title, this, 13, true);
    accessibility::mark_heading(heading);
    layout->addWidget(heading);
    auto* about = settings_ui::text_label(description, this);
    about->setMinimumWidth(200);
    layout->addWidget(about);
}

QVBoxLayout* SettingsPanel::column() const
{
    // The cast holds because the constructor installs a QVBoxLayout on the frame.
    return static_cast<QVBoxLayout*>(layout());
}

void SettingsPanel::write(Json& values) const
{
    // Text values are stored as UTF-8 strings and switches as booleans, each under its registered
    // key.
    for (const auto& [key, text] : m_texts)
        values[key] = u8(text->value());
    for (const auto& [key, box] : m_switches)
        values[key] = box->isChecked();
}

ObservedText* SettingsPanel::add_text(const char* key, const Json& loaded)
{
    // The value is parented to the panel and starts from the text saved under `key`.
    auto* value = new ObservedText(text_field(loaded, key), this);
    m_texts[key] = value;
    return value;
}

ObservedText* SettingsPanel::add_choice(QLayout* row, const QString& label, const char* key,
                                        const QStringList& values, const Json& loaded,
                                        QWidget* parent)
{
    // Registered through add_text, so write and watch_changes cover the choice like any other
    // text.
    ObservedText* value = add_text(key, loaded);
    // One piece, so a flowing row moves the label with its box.
    auto* holder = new QWidget(parent);
    auto* box = form::choice_box(value, holder, values, true, 10, CHOICE_CHARS);
    box->setObjectName(QLatin1String(key));
    auto* choice = new QVBoxLayout(holder);
    choice->setContentsMargins(0, 0, 0, 0);
    choice->setSpacing(4);
    choice->addWidget(form::label(label, box, holder));
    choice->addWidget(box);
    row->addWidget(holder);
    return value;
}

QCheckBox* SettingsPanel::add_switch(const QString& text, const char* key, const Json& loaded,
                                     QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(key));
    box->setFont(style::font(11));
    // The state is set before watch_changes connects toggled, so the loaded value is not reported
    // as a change.
    box->setChecked(preference_on(loaded, key));
    m_switches[key] = box;
    return box;
}

void SettingsPanel::watch_changes()
{
    // Connects only the controls registered when it is called; anything added later needs its own
    // connection.
    for (auto& [key, text] : m_texts)
        connect(text, &ObservedText::changed, this, &SettingsPanel::changed);
    for (auto& [key, box] : m_switches)
        connect(box, &QCheckBox::toggled, this, &SettingsPanel::changed);
}
