// The Connect command: reads the server and the database path from
// "paxtor.ini" afresh on every click, opens the one connection with the fixed
// user name and password, and then makes Run available for good. A failure
// leaves both buttons as they were; the next click reads the file again.

#include "TButton.h"
#include "TImage.h"
#include "TLabel.h"
#include "TProgressBar.h"
#include "TfrmDwindle.h"
#include "db/DatabaseLocation.h"
#include "db/PictureStore.h"

#include <string>

namespace dwindle {

void TfrmDwindle::btnConnectClick(QObject* /*Sender*/)
{
    const DatabaseLocation where = readDatabaseLocation(FSettingsDir + "/" + kSettingsFileName);

    // Closes a connection left open by an earlier Connect whose dialect
    // inquiry failed, names the database "server:path" as the file gives
    // them, sets the fixed credentials and attaches.
    FStore->Connect(where);

    btnConnect->setEnabled(false);
    btnRun->setEnabled(true);
}

} // namespace dwindle
