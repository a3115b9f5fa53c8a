/*
 * Gives the application's text fields, spin boxes, drop-downs, text areas, tree and list views and
 * labels one shared set of cut, copy, paste and select-all keys and one right-click editing menu,
 * through a single event filter installed on the application object. The filter turns a key into
 * an Action with action_for and the receiving object into the widget it belongs to with
 * served_widget, then run sends both to cut, copy, paste, select_all or show_menu. These read text
 * through selected_text and reach a field's one-line editor through line_edit_of, so each
 * operation handles every widget kind in one switch. Only the latest menu is kept; opening a new
 * one deletes the old.
 */
#include "widgets/clipboard_support.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTreeView>

#include <functional>

#include "widgets/style.h"

namespace {

using Action = ClipboardSupport::Action;
using Mode = ClipboardSupport::Mode;

// Widgets served, by kind. Tables are tree views; list boxes are list views.
enum class Kind { None, Line, Combo, Spin, Text, Tree, List, Label };

// Subclasses count as their Qt base, so a QTreeWidget is a Tree and a QTextBrowser is Text. A
// QTableView matches none of these classes, gets None, and is not served.
Kind kind_of(const QWidget* w)
{
    if (qobject_cast<const QLineEdit*>(w))
        return Kind::Line;
    if (qobject_cast<const QComboBox*>(w))
        return Kind::Combo;
    if (qobject_cast<const QAbstractSpinBox*>(w))
        return Kind::Spin;
    if (qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
        return Kind::Text;
    if (qobject_cast<const QTreeView*>(w))
        return Kind::Tree;
    if (qobject_cast<const QListView*>(w))
        return Kind::List;
    if (qobject_cast<const QLabel*>(w))
        return Kind::Label;
    return Kind::None;
}

// The one-line field of an editor: itself, an editable combobox's or a spin box's own.
QLineEdit* line_edit_of(const QWidget* w)
{
    // The const_cast gives cut and paste a field they can change.
    if (auto* line = qobject_cast<QLineEdit*>(const_cast<QWidget*>(w)))
        return line;
    // A non-editable combobox has no line edit, so this yields null and callers fall back to its
    // current text.
    if (auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->lineEdit();
    // QAbstractSpinBox keeps lineEdit() protected, so its field is found as a direct child
    // instead.
    if (qobject_cast<const QAbstractSpinBox*>(w))
        return w->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    return nullptr;
}

// Text areas come in two Qt classes with the same cursor interface.
template <typename F> auto with_text_area(const QWidget* w, F f)
{
    // Both branches must return the same type. When the cast to QTextEdit fails, f gets a
    // QPlainTextEdit pointer, so w should be of the Text kind.
    if (auto* text = qobject_cast<QTextEdit*>(const_cast<QWidget*>(w)))
        return f(text);
    return f(qobject_cast<QPlainTextEdit*>(const_cast<QWidget*>(w)));
}

Action action_for(const QKeyEvent& key)
{
    // Keypad is masked out so Insert and Delete on the number pad act like the main keys.
    // Ctrl+Insert from the keypad arrives as Control|Keypad and is read as Control.
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    // The Menu key and Shift+F10 open the editing menu from the keyboard.
    if (key.key() == Qt::Key_Menu || (key.key() == Qt::Key_F10 && mods == Qt::ShiftModifier))
        return Action::Menu;
    if (mods == Qt::ShiftModifier && key.key() == Qt::Key_Delete)
        return Action::Cut;
    if (mods == Qt::ControlModifier && key.key() == Qt::Key_Insert)
        return Action::Copy;
    if (mods == Qt::ShiftModifier && key.key() == Qt::Key_Insert)
        return Action::Paste;
    // Letters work in either case: with Shift or Caps Lock the same key arrives.
    if ((mods & ~Qt::KeyboardModifiers(Qt::ShiftModifier)) == Qt::ControlModifier) {
        // Any other modifier blocks the match. Ctrl+Alt+C masks to Control|Alt, not Control, so it
        // falls through to the platform checks below.
        switch (key.key()) {
        case Qt::Key_X:
            return Action::Cut;
        case Qt::Key_C:
            return Action::Copy;
        case Qt::Key_V:
            return Action::Paste;
        case Qt::Key_A:
            return Action::SelectAll;
        default:
            break;
        }
    }
    // The platform's own cut, copy and paste keys.
    if (key.matches(QKeySequence::Cut))
        return Action::Cut;
    if (key.matches(QKeySequence::Copy))
        return Action::Copy;
    if (key.matches(QKeySequence::Paste))
        return Action::Paste;
    return Action::None;
}

QString label_text(const QLabel* label)
{
    const QString text = label->text();
    // An AutoText label counts as rich when its text looks like markup. "<b>Total</b>" is then
    // copied as "Total", not with its tags.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// Headings, then one line per row, values tab-separated, in the columns on show.
QString tree_text(const QTreeView* tree, Mode mode)
{
    const QAbstractItemModel* model = tree->model();
    if (!model)
        return {};
    const QItemSelectionModel* selection = tree->selectionModel();

    QList<QModelIndex> rows;
    // All mode takes only the top-level rows. Selection mode walks the whole tree.
    if (mode == Mode::All) {
        for (int row = 0; row < model->rowCount(); ++row)
            rows << model->index(row, 0);
    } else if (selection) {
        // Every selected row, nested ones included, in the order the table shows them.
        const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                // A row counts when any of its cells is selected.
                if (selection->rowIntersectsSelection(row, parent))
                    rows << index;
                // Children are visited whether or not their parent is expanded, so selected rows
                // under a collapsed parent are copied too.
                if (model->hasChildren(index))
                    walk(index);
            }
        };
        walk(QModelIndex());
    }
    // With nothing selected the result is empty: copy then leaves the clipboard alone, and the
    // menu disables Cut and Copy.
    if (rows.isEmpty())
        return {};

    QList<int> columns;
    const QHeaderView* header = tree->header();
    // Columns follow the header's visual order, so a column the user dragged first is copied
    // first.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns << logical;
    }

    QStringList lines;
    QStringList cells;
    // The heading line always comes first. Two shown columns "Name" and "Size" plus one selected
    // row give "Name\tSize\nreport\t12".
    for (int column : columns)
        cells << model->headerData(column, Qt::Horizontal).toString();
    lines << cells.join('\t');
    for (const QModelIndex& row : rows) {
        cells.clear();
        for (int column : columns)
            cells << model->index(row.row(), column, row.parent()).data().toString();
        lines << cells.join('\t');
    }
    return lines.join('\n');
}

QString list_text(const QListView* list, Mode mode)
{
    const QAbstractItemModel* model = list->model();
    if (!model)
        return {};
    QStringList lines;
    // Only the rows under the view's root index, in the column the view shows. Selected rows come
    // in model order, with no heading line.
    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
        const QModelIndex index = model->index(row, list->modelColumn(), list->rootIndex());
        if (mode == Mode::All ||
            (list->selectionModel() && list->selectionModel()->isSelected(index)))
            lines << index.data().toString();
    }
    return lines.join('\n');
}

void select_rows(QAbstractItemView* view)
{
    const QAbstractItemModel* model = view->model();
    // An empty model is skipped, since index(-1, 0) would be invalid and the selection range could
    // not be built.
    if (!model || !view->selectionModel() || model->rowCount(view->rootIndex()) == 0)
        return;
    const QModelIndex root = view->rootIndex();
    const QItemSelection all(model->index(0, 0, root),
                             model->index(model->rowCount(root) - 1, 0, root));
    // ClearAndSelect with Rows replaces any selection with every top-level row under the root,
    // each row whole.
    view->selectionModel()->select(all,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace

ClipboardSupport::ClipboardSupport(QObject* parent) : QObject(parent)
{}

ClipboardSupport* ClipboardSupport::install(QApplication* app)
{
    // A second call returns the first instance instead of filtering every event twice. Parented to
    // the application, the filter lives as long as it does.
    if (auto* existing = app->findChild<ClipboardSupport*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto* support = new ClipboardSupport(app);
    app->installEventFilter(support);
    return support;
}

QWidget* ClipboardSupport::served_widget(QObject* receiver)
{
    auto* w = qobject_cast<QWidget*>(receiver);
    if (!w)
        return nullptr;
    // Menus, a combobox's open list and tooltips are not fields of a page.
    const Qt::WindowType window_type = w->window()->windowType();
    // The check uses the type of the top-level window, so any widget inside a menu, an open list
    // or a tooltip is skipped.
    if (window_type == Qt::Popup || window_type == Qt::ToolTip)
        return nullptr;
    // A scroll area's viewport receives the mouse and context-menu events, and a combobox's or
    // spin box's inner field may receive the keys. Both map to their owner so the owner's kind
    // decides.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
        area && area->viewport() == w)
        w = area;
    else if (qobject_cast<QLineEdit*>(w) && (qobject_cast<QComboBox*>(w->parentWidget()) ||
                                             qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
        w = w->parentWidget();
    return kind_of(w) == Kind::None ? nullptr : w;
}

bool ClipboardSupport::is_editable(const QWidget* w)
{
    // A disabled widget is never editable, whatever its kind.
    if (!w || !w->isEnabled())
        return false;
    switch (kind_of(w)) {
    case Kind::Line:
    case Kind::Combo: {
        const QLineEdit* line = line_edit_of(w);
        // A plain combobox has no line edit and so is not editable.
        return line && !line->isReadOnly();
    }
    case Kind::Spin:
        return !static_cast<const QAbstractSpinBox*>(w)->isReadOnly();
    case Kind::Text:
        return with_text_area(w, [](auto* text) { return !text->isReadOnly(); });
    default:
        return false;
    }
}

QString ClipboardSupport::selected_text(const QWidget* w, Mode mode)
{
    switch (kind_of(w)) {
    case Kind::Line:
    case Kind::Combo:
    case Kind::Spin: {
        const QLineEdit* line = line_edit_of(w);
        const QString whole = line ? line->text() : static_cast<const QComboBox*>(w)->currentText();
        // For the three one-line kinds, "All" is the whole text, ignoring any selection.
        if (mode == Mode::All)
            return whole;
        if (line && line->hasSelectedText())
            return line->selectedText();
        // With no selection, an editable field gives nothing to copy, but a read-only one gives
        // its whole text. A read-only field reading "42" with nothing selected copies "42".
        return is_editable(w) ? QString() : whole;
    }
    case Kind::Text:
        return with_text_area(w, [&](auto* text) {
            const QTextCursor cursor = text->textCursor();
            if (mode == Mode::Selection && cursor.hasSelection())
                return cursor.selection().toPlainText();
            // Text areas follow the same rule: an editable one gives empty text, a read-only one
            // its whole text.
            if (mode == Mode::Selection && !text->isReadOnly())
                return QString();
            return text->toPlainText();
        });
    case Kind::Tree:
        return tree_text(static_cast<const QTreeView*>(w), mode);
    case Kind::List:
        return list_text(static_cast<const QListView*>(w), mode);
    case Kind::Label:
        // A label always gives its whole text, in either mode.
        return label_text(static_cast<const QLabel*>(w));
    case Kind::None:
        break;
    }
    return {};
}

void ClipboardSupport::select_all(QWidget* w)
{
    switch (kind_of(w)) {
    case Kind::Line:
    case Kind::Combo:
    case Kind::Spin:
        if (QLineEdit* line = line_edit_of(w))
            line->selectAll(); // leaves the cursor at the end
        break;
    case Kind::Text:
        with_text_area(w, [](auto* text) { text->selectAll(); });
        break;
    case Kind::Tree:
    case Kind::List:
        select_rows(static_cast<QAbstractItemView*>(w));
        break;
    case Kind::Label:
    case Kind::None:
        break;
    }
}

void ClipboardSupport::copy(const QWidget* w, Mode mode)
{
    const QString text = selected_text(w, mode);
    // Empty text leaves the clipboard's earlier contents in place.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void ClipboardSupport::cut(QWidget* w)
{
    // Cut works only on editable fields, and only when selected_text found a selection. For an
    // editable field that text is never the whole text.
    if (!is_editable(w))
        return;
    const QString text = selected_text(w, Mode::Selection);
    if (text.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(text);
    if (QLineEdit* line = line_edit_of(w)) {
        // A selection exists here, so del removes it rather than the character after the cursor.
        line->del();
        return;
    }
    with_text_area(w, [](auto* area) {
        QTextCursor cursor = area->textCursor();
        cursor.removeSelectedText();
        // The edited copy is written back so the widget's own cursor reflects the removal.
        area->setTextCursor(cursor);
    });
}

void ClipboardSupport::paste(QWidget* w)
{
    if (!is_editable(w))
        return;
    // An empty clipboard pastes nothing and leaves the selection alone.
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    if (QLineEdit* line = line_edit_of(w)) {
        // With no selection the text goes in at the cursor.
        line->insert(text); // replaces the selection
        return;
    }
    with_text_area(w, [&](auto* area) {
        QTextCursor cursor = area->textCursor();
        // insertText replaces any selected text, as in the line edit case.
        cursor.insertText(text);
        area->setTextCursor(cursor);
    });
}

void ClipboardSupport::run(QWidget* w, Action action)
{
    switch (action) {
    case Action::Menu:
        show_menu(w);
        break;
    case Action::Cut:
        cut(w);
        break;
    case Action::Copy:
        copy(w);
        break;
    case Action::Paste:
        paste(w);
        break;
    case Action::SelectAll:
        select_all(w);
        break;
    case Action::None:
        break;
    }
}

void ClipboardSupport::show_menu(QWidget* w, const QPoint* mouse_pos)
{
    // A right click on a row outside the selection makes that row the selection.
    if (auto* tree = qobject_cast<QTreeView*>(w); tree && mouse_pos && tree->selectionModel()) {
        const QModelIndex index = tree->indexAt(tree->viewport()->mapFromGlobal(*mouse_pos));
        if (index.isValid() &&
            !tree->selectionModel()->rowIntersectsSelection(index.row(), index.parent()))
            tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
    }
    // The actions work on w, so it takes the focus before the menu opens.
    w->setFocus(Qt::PopupFocusReason);

    // These states are read once, when the menu opens; they are not updated while it stays open.
    const bool editable = is_editable(w);
    const bool has_selection = !selected_text(w, Mode::Selection).isEmpty();
    // Every entry acts through this guard, so choosing one after the widget is gone does nothing.
    const QPointer<QWidget> target(w);

    // Parentless, so a widget's own style sheet never cascades into the menu.
    auto* menu = new QMenu;
    menu->setObjectName(QStringLiteral("editingMenu"));
    menu->setFont(style::font(10.5));
    style::set_role(menu, style::role::EDITING_MENU);
    const auto add = [&](const QString& label, const QString& keys, bool enabled, auto action) {
        // The keys after the tab are only shown as a hint. The keys themselves are handled by
        // eventFilter, not by these actions.
        QAction* entry = menu->addAction(keys.isEmpty() ? label : label + '\t' + keys);
        entry->setEnabled(enabled);
        connect(entry, &QAction::triggered, menu, [target, action] {
            if (target)
                action(target.data());
        });
    };
    add("Cut", "Ctrl+X", editable && has_selection, [](QWidget* t) { cut(t); });
    add("Copy", "Ctrl+C", has_selection, [](QWidget* t) { copy(t); });
    add("Paste", "Ctrl+V", editable, [](QWidget* t) { paste(t); });
    add("Select All", "Ctrl+A", true, [](QWidget* t) { select_all(t); });
    // Copy All copies the whole field, or every top-level row with headings, whatever is selected.
    add("Copy All", QString(), true, [](QWidget* t) { copy(t, Mode::All); });
    connect(w, &QObject::destroyed, menu, &QObject::deleteLater);

    // The menu has no parent, so nothing else frees it; the previous one is deleted here and on
    // its widget's destruction.
    if (m_last_menu)
        m_last_menu->deleteLater();
    m_last_menu = menu;
    // A menu opened from the keyboard appears just inside the widget's top-left corner.
    menu->popup(mouse_pos ? *mouse_pos : w->mapToGlobal(QPoint(15, 15)));
}

bool ClipboardSupport::eventFilter(QObject* watched, QEvent* event)
{
    // Both key events pass the same checks, so the override is claimed only for keys the press
    // will run.
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const Action action = action_for(*key);
        if (action == Action::None)
            return false;
        QWidget* w = served_widget(watched);
        if (!w)
            return false;
        // Claiming the override keeps application shortcuts off these keys; the press then
        // runs the action and goes no further.
        key->accept();
        if (event->type() == QEvent::KeyPress)
            run(w, action);
        // Returning true also keeps the widget's own handling of the key from running a second
        // time.
        return true;
    }
    case QEvent::ContextMenu: {
        auto* request = static_cast<QContextMenuEvent*>(event);
        QWidget* w = served_widget(watched);
        if (!w)
            return false;
        const QPoint global = request->globalPos();
        // Only a mouse request carries a useful position. A keyboard request passes none, so tree
        // rows are left as they are and the menu opens at the widget's corner.
        show_menu(w, request->reason() == QContextMenuEvent::Mouse ? &global : nullptr);
        request->accept();
        return true;
    }
    default:
        return false;
    }
}
