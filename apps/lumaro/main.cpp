// Lumaro: frames a line of text for the display board, clears it, and shows the board's reply.
#include "apps/lumaro/form/lumaro_form.h"
#include "platform/vcl/gui/forms.h"

TForm1* Form1 = nullptr;

int main(int argc, char** argv) {
  return vcl::RunProgram(argc, argv, [] {
    vcl::Application->Initialize();
    vcl::Application->CreateForm(Form1);
    vcl::Application->Run();
  });
}
