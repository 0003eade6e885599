// korvatest's window in German beyond its own captions: the open dialog's
// filters, the message for a port without rights and the note on a slow
// USB adapter.
#include "testbench/ui/form.h"
#include "tests/support/no_rights_window.h"

namespace {

class TestForm : public TForm1 {
public:
    explicit TestForm(QStringList& messages) : messages_(messages) {}
    void ShowMessage(const QString& text) override { messages_ << text; }

private:
    QStringList& messages_;
};

class NoRights : public NoRightsWindow<TestForm> {
protected:
    std::unique_ptr<TestForm> Open() override { return std::make_unique<TestForm>(messages); }
};

TEST_F(NoRights, TheWindowSaysWhyAndWhatHelps) { ExpectWhyAndWhatHelps(); }

TEST_F(NoRights, OpenDialogOffersHexFilesFirst) { ExpectHexFilesFirst(); }

class SlowAdapter : public NoRights {};

TEST_F(SlowAdapter, ToldOnceInGerman) { ExpectTheSlowAdapterOnce(); }

}  // namespace
