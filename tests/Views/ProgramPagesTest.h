#pragma once
// The program's own pages over the test services, in an application that can show them, with
// the first-run guide already seen so that no tip covers a page.
#include "PageHarness.h"
#include "Shared/CoreAppSettings.h"
#include "ViewModels/StoreAndDialogServices.h"
#include "Views/Navigation/PageRegistry.h"

namespace Velmora::Tests {

class ProgramPagesTest : public PageServicesTest {
protected:
    void SetUp() override {
        PageServicesTest::SetUp();
        PageHarness::Application();
        Views::RegisterPages();
        Shared::CoreAppSettings::SetIsGuideShown(true);
    }
};

} // namespace Velmora::Tests
