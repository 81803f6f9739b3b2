// The message boxes of the tool windows and the Help menu as the program shows
// them (its box text and default title): a help file that is missing, a page
// file to be replaced, a file that is no boring table, a page the disk cannot take (a
// picture, a PDF, the batch's question and closing list), a log another program writes.
// And the recording's: an HD push refused for a data stream without the depth's Analog 1, a log
// folder that cannot take the log, a serial port another
// program holds, a log that ended full and is saved, a colour log whose spectrometer was lost
// before its first point, and the question before a log that could
// not be saved is given up (No by default), and what a read-only folder kept of a log saved
// elsewhere. And a recovery that left out records a power cut lost, with the depths the log lacks,
// one that left out an earlier push's records apart from torn ones and one not of numbers, and a notice of a
// push that holds what two parts of it told.
#include <QMessageBox>

#include <cerrno>

#include "acquisition/acquire.h"
#include "app/platform/qt_prompter.h"
#include "logfiles/file_io.h"
#include "logfiles/recovery_stream.h"
#include "logfiles/temp_recovery.h"
#include "output/dispatch/output_dispatcher.h"
#include "output/jpeg/jpeg_writer.h"
#include "render_registry.h"
#include "utilities/batch_pages.h"

RYN_RENDER(messages) {
    struct Box {
        const char* file;
        const char* title;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        std::string text;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };
    const std::string site = "/home/operator/Data/Site A/";
    utilities::BatchOutcome batch;
    batch.skipped = {{site + "ZN 04.lif.raw.bin", "No such file or directory"}};
    batch.notWritten = {{site + "ZN 36_Dauto_Sauto.lif.jpg", "No space left on device"},
                        {site + "ZN 37_Dauto_Sauto.lif.jpg", "No space left on device"},
                        {site + "ZN 38_Dauto_Sauto.lif.jpg", "the batch was stopped"}};
    // A recovery of a stream whose first page and a page inside did not reach the disk.
    const std::vector<std::int64_t> kept{4, 5, 6, 12, 13, 14};
    const std::vector<float> depths{7.0f, 7.5f, 8.0f, 11.0f, 11.5f, 12.0f};
    const std::string recovered =
        modFileIO::RecoveryStreamNotice(logfiles::TempStreamStart::HeaderLost, kept, depths, 16, false) + "\r\n" +
        site + "ZN 36_Recovered.lif.raw.bin";
    // A recovery of a stream whose blocks past the last one on disk held an earlier push's records:
    // those counted apart from a torn one and a record whose values are not numbers.
    std::vector<std::int64_t> ownKept, foreign;
    std::vector<float> ownDepths;
    for (std::int64_t k = 0; k < 30; ++k) {
        if (k == 3 || k == 10) continue;
        if (k > 10) {
            foreign.push_back(k);
            continue;
        }
        ownKept.push_back(k);
        ownDepths.push_back(0.5f * static_cast<float>(k));
    }
    const std::vector<std::int64_t> notNumbers{3};
    const std::string withForeign =
        modFileIO::RecoveryStreamNotice(logfiles::TempStreamStart::Whole, ownKept, ownDepths, 30, false,
                                        foreign, notNumbers) +
        "\r\n" + site + "ZN 37_Recovered.lif.raw.bin";
    const Box boxes[] = {
        {"recovery_points_left_out", "", QMessageBox::Warning, QMessageBox::Ok, recovered},
        {"recovery_foreign_records_left_out", "", QMessageBox::Warning, QMessageBox::Ok, withForeign},
        {"hd_stream_kept_aside", "", QMessageBox::Information, QMessageBox::Ok,
         modFileIO::interruptedHdStreamMessage(site + "ZN 36_Interrupted.lif.raw.hd\r\n" + site +
                                               "ZN 36_Interrupted.lif.raw.bin.part")},
        {"help_missing", "", QMessageBox::Warning, QMessageBox::Ok,
         "The help file \"ZANTO Software Manual.pdf\" was not found.\r\nIt was looked for in the folder:\r\n"
         "/home/operator/.local/share/RYN/help"},
        {"replace_page", "Save JPG image as...", QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
         "ZN 01 Site A.lif.jpg already exists.\r\nDo you want to replace it?"},
        {"not_a_boring_table", "RYN", QMessageBox::Warning, QMessageBox::Ok,
         "Not a boring table (*.lif.dat.txt), left out:\r\nZN 01 Site A.lif.raw.bin\r\nZN 02 Site "
         "A.lif.raw.bin"},
        {"jpg_disk_full", "RYN", QMessageBox::NoIcon, QMessageBox::Ok,
         output::jpegFailureMessage(output::kJpegWriteFailed, site + "ZN 36.lif.jpg", ENOSPC)},
        {"pdf_disk_full", "RYN", QMessageBox::NoIcon, QMessageBox::Ok,
         output::pdfNotSavedMessage(site + "ZN 36.lif.pdf", "No space left on device")},
        {"batch_page_failed", "", QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
         utilities::BatchPageFailedQuestion(site + "ZN 36_Dauto_Sauto.lif.jpg", "No space left on device")},
        {"batch_closing_list", "", QMessageBox::Warning, QMessageBox::Ok,
         utilities::BatchClosingMessage(batch)},
        {"log_being_written", "", QMessageBox::Warning, QMessageBox::Ok,
         "The log was changed by another program while it was read:\r\n" + site +
             "ZN 36.lif.raw.bin\r\nIt has not been opened. Open it again once the other program is done with "
             "it."},
        {"log_folder_missing", "", QMessageBox::Warning, QMessageBox::Ok,
         "The folder \"/home/operator/Data/Site B\" does not exist. The log cannot be saved there: choose "
         "another folder."},
        {"port_locked", "", QMessageBox::Warning, QMessageBox::Ok,
         "The GPS cannot be reached. The serial port /dev/ttyS6 is locked: its lock file "
         "/var/lock/LCK..ttyS6 "
         "belongs to user \"operator\", process 2417. Close the program that uses the port, or have that "
         "user "
         "or an administrator delete the lock file."},
        {"log_full", "", QMessageBox::Information, QMessageBox::Ok, acq::kLogFullMessage},
        {"hd_no_analog1", "", QMessageBox::Information, QMessageBox::Ok, acq::kHdNoAnalog1Message},
        // A colour log whose spectrometer could not be brought back in step before its first point.
        {"spectrometer_lost_no_point", "", QMessageBox::Information, QMessageBox::Ok,
         std::string(
             "The spectrometer is out of step with the program (an answer it owed did not come) and could "
             "not be reset (USB error): no spectrum is taken from it until it is back in step. Unplug it "
             "and plug it in again: it is looked for at the next color reference or Manual Save. ") +
             acq::kSpectrometerLostNothingRecordedMessage},
        {"left_beside_first_name", "", QMessageBox::Warning, QMessageBox::Ok,
         modFileIO::LeftBehindMessage("/home/operator/Data/Site B/ZN 36.lif.raw.bin",
                                      "/media/operator/STICK/Site A", "Read-only file system",
                                      {"ZN 36.lif.raw.bin.temp", "ZN 36.lif.gps.txt"})},
        // Two parts of one push told the operator something: one notice holds both.
        {"recording_notice_two", "RYN", QMessageBox::Warning, QMessageBox::Ok,
         std::string(acq::kRecoveryWriteMessage) + "No space left on device" + acq::kStreamWriteGoesOn +
             "\r\n\r\n" + acq::kO2ReadingsWriteMessage + site +
             "O2 07.o2.rt.txt\r\n(No space left on device)" + acq::kO2ReadingsGoOn},
        // The disk that did not answer took the log while another folder was asked for.
        {"left_save_landed", "", QMessageBox::Information, QMessageBox::Ok,
         std::string(acq::kDiskNotAnswering) + "/media/operator/STICK/Site A" + acq::kLeftSaveLanded +
             "/media/operator/STICK/Site A/ZN 36.lif.raw.bin"},
        {"give_up_saving", acq::kSaveElsewhereTitle, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
         std::string(acq::kGiveUpQuestion) +
             "\r\nIts 2417 points are then lost when the program closes or the next log starts.",
         QMessageBox::No},
    };
    bool ok = true;
    for (const Box& b : boxes) {
        QMessageBox box(b.icon, app::boxTitle(b.title), app::boxText(b.text), b.buttons);
        if (b.defaultButton != QMessageBox::NoButton) box.setDefaultButton(b.defaultButton);
        box.show();
        ok = box.grab().save(folder + "/" + QString::fromLatin1(b.file) + ".png") && ok;
        box.hide();
    }
    return ok;
}
