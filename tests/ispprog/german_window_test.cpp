// korvaisp's window in German beyond its own captions: the open dialog's
// filters, the message for a port without rights and the note on a slow
// USB adapter.
#include "ispprog/ui/tform1.h"
#include "tests/support/no_rights_window.h"

namespace {

class NoRights : public NoRightsWindow<TForm1> {
protected:
    std::unique_ptr<TForm1> Open() override
    {
        auto window = std::make_unique<TForm1>();
        window->showMessage = [this](const QString& t) { messages << t; };
        return window;
    }
};

TEST_F(NoRights, TheWindowSaysWhyAndWhatHelps) { ExpectWhyAndWhatHelps(); }

TEST_F(NoRights, OpenDialogOffersHexFilesFirst) { ExpectHexFilesFirst(); }

class SlowAdapter : public NoRights {};

TEST_F(SlowAdapter, ToldOnceInGerman) { ExpectTheSlowAdapterOnce(); }

}  // namespace
