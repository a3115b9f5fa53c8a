/*
 * Installs one filter object, a child of the combo box, on both the box and its popup list; which
 * of the two receives the key tells whether the list is open. Keys are handled only when they type
 * a single letter without Ctrl, Alt or Meta held.
 */
#include "widgets/letter_picker.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>

#include "common/text.h"

namespace {

class LetterPicker : public QObject
{
public:
    explicit LetterPicker(QComboBox* box) : QObject(box), m_box(box)
    {
        box->installEventFilter(this);
        box->view()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const QString text = key->text();
        if (text.size() != 1 || !text.front().isLetter())
            return false;
        QAbstractItemView* view = m_box->view();
        const bool open = watched == view;
        if (!open && m_box->isEditable())
            return false;

        const QString letter = fold_case(text);
        QList<int> matches;
        for (int i = 0; i < m_box->count(); ++i) {
            if (fold_case(m_box->itemText(i)).startsWith(letter))
                matches << i;
        }
        // A letter that no item starts with is still swallowed.
        if (matches.isEmpty())
            return true;
        const int current = open ? view->currentIndex().row() : m_box->currentIndex();
        int next = matches.first();
        // Example with Apple, Avocado and Banana, Apple current and "a" typed: the matches are 0
        // and 1, so Avocado is picked. From Avocado, value(2, 0) wraps to Apple. From Banana,
        // which is not a match, the first match, Apple, is picked.
        const qsizetype at = matches.indexOf(current);
        if (at >= 0)
            next = matches.value(at + 1, matches.first());

        if (open) {
            const QModelIndex index = m_box->model()->index(next, m_box->modelColumn());
            view->setCurrentIndex(index);
            view->scrollTo(index);
        } else {
            m_box->setCurrentIndex(next);
            // Emitted by hand because setCurrentIndex alone does not emit activated, so listeners
            // see the same signals a click would give them.
            Q_EMIT m_box->activated(next);
            Q_EMIT m_box->textActivated(m_box->itemText(next));
        }
        return true;
    }

private:
    QComboBox* m_box;
};

} // namespace

void enable_letter_picker(QComboBox* box)
{
    new LetterPicker(box);
}
