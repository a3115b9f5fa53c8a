#pragma once

#include <QDialog>

#include <functional>

class ObservedText;
class QLabel;
class QVBoxLayout;
class WrapButton;

// The wizard's small modal windows (an allergy's treatment, a specialist): a heading band, a
// white form, the profile's save status, and a footer with a remove button on the left and
// "Done" on the right. "Done", Escape and the close box all run `done`, which stores first:
// the window closes only when that worked. Should storing keep failing, Escape or the close box
// asks whether to close anyway, so a full or read-only disk never traps the user.
class WizardDialog : public QDialog
{
    Q_OBJECT
public:
    struct Texts
    {
        QString title;  // window title and heading
        QString remove; // the remove button
        int width = 560;
    };

    // Owned by `owner` (the wizard): the window goes when the page that made it goes.
    WizardDialog(QWidget* owner, const Texts& texts, ObservedText* status);

    QVBoxLayout* form() const { return m_form; }
    // True when the window may close (the entry is stored).
    void set_done(std::function<bool()> done) { m_done = std::move(done); }
    void set_remove(std::function<void()> remove);
    // Sizes, places and shows the window modally; once idle, focuses `first`.
    void present(QWidget* first, bool natural_height_only = false);
    WrapButton* done_button() const { return m_done_button; }
    WrapButton* remove_button() const { return m_remove_button; }

    // "Done": closes when storing works, else stays open.
    bool finish();
    // Closes without storing (the entry was removed and stored).
    void close_now();

Q_SIGNALS:
    // The window closed (it deletes itself).
    void closed();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool may_close(bool ask);

    QVBoxLayout* m_form;
    WrapButton* m_done_button;
    WrapButton* m_remove_button;
    std::function<bool()> m_done;
    int m_width;
    bool m_closing = false;
};
