// Tarvis: two serial terminals side by side, each with its own port, lines, lights and file send.
#include "apps/tarvis/form/tarvis_form.h"
#include "platform/vcl/gui/forms.h"

TForm1* Form1 = nullptr;

int main(int argc, char** argv) {
  return vcl::RunProgram(argc, argv, [] {
    vcl::Application->Initialize();
    vcl::Application->CreateForm(Form1);
    vcl::Application->Run();
  });
}
