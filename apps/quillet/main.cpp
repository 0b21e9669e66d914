// Quillet: a test terminal for a quality-control bench.
#include "apps/quillet/form/quillet_form.h"
#include "platform/vcl/gui/forms.h"

TForm1* Form1 = nullptr;

int main(int argc, char** argv) {
  return vcl::RunProgram(argc, argv, [] {
    vcl::Application->Initialize();
    vcl::Application->CreateForm(Form1);
    vcl::Application->Run();
  });
}
