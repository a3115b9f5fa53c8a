/*
 * Marks widgets with dynamic properties and installs one factory that Qt's accessibility consults
 * for each object, turning those marks into interfaces: a button with a press action, a heading, a
 * window, or a widget whose decorative children are hidden. Each mark sets its property and then
 * drops Qt's cached interface for the widget, so the factory is asked again. Announcements set a
 * label's text and accessible name together, send a NameChanged event and pass the pair to an
 * optional spy. install() must have run for any mark to have an effect.
 */
#include "widgets/accessibility.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <utility>

#include "common/observed_text.h"
#include "widgets/focus_in_view.h"

namespace accessibility {

namespace {

// Property names the factory reads: DECORATIVE goes on the hidden child, HAS_DECORATIVE on its
// parent, so only parents with such children get the filtering interface.
const char* const DECORATIVE = "tillbrook_decorative";
const char* const HAS_DECORATIVE = "tillbrook_has_decorative";
const char* const PRESSABLE = "tillbrook_pressable";
const char* const HEADING = "tillbrook_heading";
const char* const WINDOW = "tillbrook_window";
// The announcement spy; null means none is called.
AnnouncementSpy g_spy = nullptr;

bool decorative(const QObject* object)
{
    return object->property(DECORATIVE).toBool();
}

// A widget whose decorative children are left out of the tree.
class WithoutDecoration : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    // Count, lookup and index all use the filtered list, so the screen reader sees no gaps: with
    // children A, glyph, B, index 1 is B.
    int childCount() const override { return static_cast<int>(shown().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const auto children = shown();
        return index >= 0 && index < children.size() ? children[index] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return static_cast<int>(shown().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    // Rebuilt from the base class's children on every call; a child interface with no object
    // behind it is kept.
    QList<QAccessibleInterface*> shown() const
    {
        QList<QAccessibleInterface*> children;
        const int count = QAccessibleWidget::childCount();
        for (int i = 0; i < count; ++i) {
            QAccessibleInterface* child = QAccessibleWidget::child(i);
            if (child && !(child->object() && decorative(child->object())))
                children << child;
        }
        return children;
    }
};

// A clickable widget read as a button with one press action.
class Pressable : public QAccessibleWidget
{
public:
    explicit Pressable(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    // No children at all, so the widget's own name and description are read rather than its inner
    // labels.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        // Calls the widget's invokable press() by name; other actions go to the base class.
        if (name == pressAction())
            QMetaObject::invokeMethod(widget(), "press");
        else
            QAccessibleWidget::doAction(name);
    }
};

// A title label read as a heading: its text is its name unless one was given.
class Heading : public QAccessibleWidget
{
public:
    explicit Heading(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Heading) {}

    QString text(QAccessible::Text t) const override
    {
        // Only the name falls back to the label's text. The cast holds because the factory makes a
        // Heading only for a QLabel.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// When one widget carries several marks, the order below decides: pressable, then heading, then
// window, then decorative filtering. Null leaves Qt's own interface in place.
QAccessibleInterface* factory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (widget->property(PRESSABLE).toBool())
        return new Pressable(widget);
    if (widget->property(HEADING).toBool() && qobject_cast<QLabel*>(widget))
        return new Heading(widget);
    if (widget->property(WINDOW).toBool())
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (widget->property(HAS_DECORATIVE).toBool())
        return new WithoutDecoration(widget);
    return nullptr;
}

// Qt keeps the description it made of a widget (setting a name makes one); dropping it lets
// the marks above take effect.
void forget_description(QWidget* widget)
{
    if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
}

} // namespace

void install()
{
    // The factory is installed once per process, while FocusInView::install runs on every call
    // that finds a QApplication.
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(factory);
    installed = true;
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        FocusInView::install(app);
}

void mark_decorative(QWidget* widget)
{
    widget->setProperty(DECORATIVE, true);
    // The parent's cached description is dropped, not the child's, because the parent's interface
    // does the filtering.
    if (QWidget* parent = widget->parentWidget()) {
        parent->setProperty(HAS_DECORATIVE, true);
        forget_description(parent);
    }
}

void mark_pressable(QWidget* widget)
{
    widget->setProperty(PRESSABLE, true);
    forget_description(widget);
}

void mark_heading(QLabel* label)
{
    label->setProperty(HEADING, true);
    forget_description(label);
}

void focus_first_control(QWidget* page)
{
    // Walks the focus chain from the page until it wraps back to it, taking the first enabled
    // widget inside the page that is visible relative to it and takes Tab focus.
    for (QWidget* next = page->nextInFocusChain(); next && next != page;
         next = next->nextInFocusChain()) {
        if (page->isAncestorOf(next) && next->isVisibleTo(page) && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // No such control, so the page itself gets the focus.
    page->setFocus();
}

void announce_title(QWidget* window)
{
    QAccessibleEvent event(window, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void status_line(QLabel* line, const QString& what, ObservedText* source)
{
    line->setAccessibleDescription(what);
    // With a source, its current value is announced now and again on each change; the connection
    // uses the line as context, so it ends when the line is destroyed.
    if (source) {
        announce(line, source->value());
        QObject::connect(source, &ObservedText::changed, line,
                         [line](const QString& text) { announce(line, text); });
    } else {
        // Without a source, the existing text is announced so the name matches it from the start.
        announce(line, line->text());
    }
}

void announce(QLabel* line, const QString& text)
{
    line->setText(text);
    // A label with a name of its own is read by that name, so the name is the text.
    line->setAccessibleName(text);
    // Name and text are set before the event, so the event reports the new name.
    QAccessibleEvent event(line, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    // The spy is called whether or not a screen reader is listening.
    if (g_spy)
        g_spy(line, text);
}

AnnouncementSpy set_announcement_spy(AnnouncementSpy spy)
{
    // Returns the previous spy so a caller can put it back.
    return std::exchange(g_spy, spy);
}

void mark_window(QWidget* window)
{
    window->setProperty(WINDOW, true);
    forget_description(window);
}

} // namespace accessibility
