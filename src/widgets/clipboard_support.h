#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>

class QApplication;
class QPoint;
class QWidget;

// One right-click menu and one set of clipboard keys for every text field, combobox, spin
// box, text area, table (tree view), list and label of the program, including those created
// later: it watches the whole application through one event filter, so no page does anything.
//
// Read-only widgets allow copying (the whole text when nothing is selected); only editable
// fields allow cut and paste. Copying table rows includes the column headings, tab-separated.
class ClipboardSupport : public QObject
{
    Q_OBJECT
public:
    // Serves the application from now on; later calls return the same object.
    static ClipboardSupport* install(QApplication* app);

    enum class Mode { All, Selection };
    enum class Action { None, Menu, Cut, Copy, Paste, SelectAll };

    // The served widget an event sent to `receiver` is meant for (a table's viewport, a
    // combobox's or spin box's inner field map to the table, combobox or spin box), or null.
    static QWidget* served_widget(QObject* receiver);
    // An editor that is neither disabled nor read-only.
    static bool is_editable(const QWidget* widget);
    static QString selected_text(const QWidget* widget, Mode mode);

    static void select_all(QWidget* widget);
    static void copy(const QWidget* widget, Mode mode = Mode::Selection);
    static void cut(QWidget* widget);
    static void paste(QWidget* widget);

    // Shows the editing menu for `widget`; from the keyboard it opens 15 pixels inside the
    // widget's top-left corner, from the mouse at `mouse_pos` (global).
    void show_menu(QWidget* widget, const QPoint* mouse_pos = nullptr);
    QMenu* last_menu() const { return m_last_menu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ClipboardSupport(QObject* parent);
    void run(QWidget* widget, Action action);

    QPointer<QMenu> m_last_menu;
};
