#pragma once

#include <QComboBox>
#include <QPointer>
#include <QStringList>

#include "common/observed_text.h"

struct ChoiceComboboxOptions
{
    QStringList values;
    bool read_only = false;
    // Custom mode needs an editable box; a read-only box is always plain.
    bool allow_custom = true;
    int visible_rows = 10;
    int width_chars = 0; // 0: as wide as the choices need
};

// The one drop-down field of every form, bound to an observed text.
//
// Custom mode (editable, the default): the list starts with "<add new>", which empties the
// field for typing and is never written into the value; the user may also type any text.
// Read-only mode: a plain drop-down whose choice is written straight into the value.
//
// Connect to `choice_selected` rather than QComboBox::activated: it is the selection event
// without the "<add new>" action.
//
// Long choices keep their beginning: the open list is as wide as its longest entry (up to the
// screen's width), and a closed plain box cuts what it shows at the end.
class ChoiceCombobox : public QComboBox
{
    Q_OBJECT
public:
    static inline const QString ADD_NEW = QStringLiteral("<add new>");

    using Options = ChoiceComboboxOptions;

    // Without a value the box keeps an empty one of its own. The caller's value may outlive
    // the box: destroying the box leaves it intact and unobserved.
    explicit ChoiceCombobox(QWidget* parent, ObservedText* value = nullptr,
                            const Options& options = {});
    ~ChoiceCombobox() override;

    bool custom_mode() const { return m_custom; }
    ObservedText* value() const { return m_value; }

    // In custom mode the list shown is "<add new>" then the given values in order, without
    // blank ones or "<add new>" itself (duplicates stay). A plain box shows them unchanged.
    void set_values(const QStringList& values);
    QStringList values() const;

Q_SIGNALS:
    // The user chose an entry of the list (not "<add new>").
    void choice_selected(const QString& text);
    // Emitted just before the list opens; a handler may call set_values to refresh it.
    void about_to_open();

public:
    void showPopup() override;
    // What a closed plain box shows: the choice, cut at the end to fit.
    QString shown_text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Field;
    void display_to_value(const QString& display);
    void value_to_display(const QString& value);
    void show_text(const QString& value);
    void on_activated(const QString& text);
    void start_new_entry();
    void fit_popup_width();

    QPointer<ObservedText> m_value;
    bool m_custom = false;
    // Stops the display and the value from echoing each other's writes.
    bool m_syncing = false;
    // On while the field handles a key or the loss of focus: Qt then activates the entry equal
    // to the typed text, which is typing, not a choice from the list.
    bool m_typing = false;
};
