#include "tapplication.h"
#include "uKalvero.h"

// The program's one window and main form, owned by the application object.
TForm1 *Form1 = nullptr;

int main(int, char *argv[])
{
    TApplication Application(argv[0]);
    Application.Initialize();
    Application.CreateForm(Form1);
    return Application.Run();
}
