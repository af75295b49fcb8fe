// Program entry: the title, the two windows in their order, the message loop.
#include "app/TApplication.h"
#include "forms/unit1.h"
#include "forms/unit3.h"

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    app.Title = QStringLiteral("Sonvel 7.07 KZ");
    if (!app.CreateForm(Form1))
        return 1;
    if (!app.CreateForm(AboutBox1))
        return 1;
    return app.Run();
}
