/*
 * Shows GTK's file choosers and message boxes and WebKit's print dialog, and turns their signals
 * into a call of the caller's `done`. Each request keeps its callback in a heap object handed to
 * signal handlers, so the service itself holds no state per dialog. A chooser's object is freed by
 * its response, a question's with its signal closure, and a print job's with its last shared
 * reference. For scripted dialogs, make_dialog_service passes in the same print path, aimed at a
 * PDF file.
 */
#include "framework/gtk_dialogs.h"

#include <cstdlib>

#include "framework/gobject_ptr.h"
#include "framework/gtk_window_layer.h"
#include "framework/scripted_dialogs.h"

namespace fw {

namespace {

// A file chooser waiting for its answer; freed when it answers.
struct PendingChooser {
  // Keeps the chooser alive while it is shown: GTK does not own a native dialog as it owns a
  // window.
  GObjectPtr<GtkFileChooserNative> chooser;
  std::function<void(GtkFileChooser*, bool accepted)> answer;
};

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes ownership back from the signal's raw pointer. The handler is disconnected before the
  // answer runs, so a second response cannot reach freed data, and the chooser is released on
  // return, after the answer has read its files.
  std::unique_ptr<PendingChooser> pending(static_cast<PendingChooser*>(data));
  g_signal_handlers_disconnect_by_data(dialog, data);
  pending->answer(GTK_FILE_CHOOSER(dialog), response == GTK_RESPONSE_ACCEPT);
}

void show_chooser(GtkFileChooserNative* chooser, std::function<void(GtkFileChooser*, bool)> answer) {
  auto* pending = new PendingChooser{GObjectPtr<GtkFileChooserNative>(chooser), std::move(answer)};
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  g_signal_connect(chooser, "response", G_CALLBACK(on_chooser_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// An extension "md" becomes the pattern "*.md". The new filter's reference is floating, and the
// chooser it is added to takes it over.
GtkFileFilter* file_filter(const FileFilter& filter) {
  GtkFileFilter* f = gtk_file_filter_new();
  gtk_file_filter_set_name(f, filter.name.c_str());
  for (const auto& extension : filter.extensions) gtk_file_filter_add_pattern(f, ("*." + extension).c_str());
  return f;
}

// Local paths of the chosen files; items that are not local files are left out.
std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GSList* files = gtk_file_chooser_get_files(chooser);
  for (GSList* item = files; item; item = item->next) {
    g_autofree char* path = g_file_get_path(G_FILE(item->data));
    if (path) paths.emplace_back(path);
  }
  // The list and a reference to each file in it belong to the caller.
  g_slist_free_full(files, g_object_unref);
  return paths;
}

// One print of a page: answers once, on the first of finished, failed or a cancelled dialog.
struct PrintJob {
  GObjectPtr<WebKitPrintOperation> operation;
  std::function<void(std::string)> done;
  bool answered = false;

  // An empty error means success. `answered` is set before anything else runs, so a later signal
  // for the same print returns at once; WebKit emits failed before finished, so the error is what
  // gets reported. `done` is moved out before the operation is released, because that release can
  // drop the closures holding the job.
  static void finish(const std::shared_ptr<PrintJob>& job, std::string error) {
    if (job->answered) return;
    job->answered = true;
    auto done = std::move(job->done);
    job->operation = {};  // the signal closures below hold the job; this ends the cycle
    done(std::move(error));
  }
};

using SharedJob = std::shared_ptr<PrintJob>;

void delete_shared_job(gpointer data, GClosure*) { delete static_cast<SharedJob*>(data); }

void on_print_finished(WebKitPrintOperation*, gpointer data) { PrintJob::finish(*static_cast<SharedJob*>(data), {}); }

void on_print_failed(WebKitPrintOperation*, GError* error, gpointer data) {
  PrintJob::finish(*static_cast<SharedJob*>(data), error && error->message ? error->message : "printing failed");
}

// Starts a print of the web view's page; `start` shows the dialog or prints at once.
void run_print(WebKitWebView* view, std::function<void(std::string)> done,
               std::function<void(WebKitPrintOperation*, const SharedJob&)> start) {
  if (!view) return done({});  // the tab has gone: nothing to print, nothing to report
  auto job = std::make_shared<PrintJob>();
  job->operation = GObjectPtr<WebKitPrintOperation>(webkit_print_operation_new(view));
  job->done = std::move(done);
  WebKitPrintOperation* operation = job->operation.get();
  // Each handler owns its own shared pointer, freed with its closure. Both are connected before
  // `start`, so a print that ends at once still answers.
  g_signal_connect_data(operation, "finished", G_CALLBACK(on_print_finished), new SharedJob(job), delete_shared_job,
                        GConnectFlags(0));
  g_signal_connect_data(operation, "failed", G_CALLBACK(on_print_failed), new SharedJob(job), delete_shared_job,
                        GConnectFlags(0));
  start(operation, job);
}

// Prints straight to a PDF file through GTK's file printer, as the scripted dialogs do.
void print_to_pdf(const GtkWindowLayer& windows, const PrintRequest& request, const std::string& pdf_path,
                  std::function<void(std::string)> done) {
  run_print(windows.webview(request.webview), std::move(done), [pdf_path](WebKitPrintOperation* operation, const SharedJob&) {
    GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
    g_autofree char* uri = g_filename_to_uri(pdf_path.c_str(), nullptr, nullptr);
    // Selects GTK's file backend by its printer name; the output URI below decides where the PDF
    // lands.
    gtk_print_settings_set_printer(settings.get(), "Print to File");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri ? uri : "");
    webkit_print_operation_set_print_settings(operation, settings.get());
    webkit_print_operation_print(operation);
  });
}

}  // namespace

// An unknown parent label gives a null window, and so a chooser without a parent. An accepted
// selection with no local files answers an empty list, not none.
void GtkDialogService::open_files(const OpenRequest& request,
                                  std::function<void(std::optional<std::vector<std::string>>)> done) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(nullptr, windows_.window(request.parent_window),
                                                              GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), request.multiple);
  for (const auto& filter : request.filters) gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), file_filter(filter));
  show_chooser(chooser, [done = std::move(done)](GtkFileChooser* dialog, bool accepted) {
    if (!accepted) return done(std::nullopt);
    done(chosen_paths(dialog));
  });
}

void GtkDialogService::save_file(const SaveRequest& request, std::function<void(std::optional<std::string>)> done) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(nullptr, windows_.window(request.parent_window),
                                                              GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  auto* as_chooser = GTK_FILE_CHOOSER(chooser);
  // GTK asks about replacing an existing file before it sends the accept response.
  gtk_file_chooser_set_do_overwrite_confirmation(as_chooser, TRUE);
  if (!request.start_folder.empty()) gtk_file_chooser_set_current_folder(as_chooser, request.start_folder.c_str());
  gtk_file_chooser_set_current_name(as_chooser, request.suggested_name.c_str());
  show_chooser(chooser, [done = std::move(done)](GtkFileChooser* dialog, bool accepted) {
    if (!accepted) return done(std::nullopt);
    g_autofree char* path = gtk_file_chooser_get_filename(dialog);
    if (!path) return done(std::nullopt);  // a place that is not a local file
    done(std::string(path));
  });
}

namespace {

// A question waiting for its answer. A dialog destroyed without one (its window closed under
// it) answers "cancel".
struct PendingQuestion {
  std::function<void(bool)> done;
  bool answered = false;
};

// `answered` is set and `done` moved out before the dialog is destroyed, because destroying it
// drops the signal connection and leads to forget_question, which would otherwise answer too. Any
// response but accept, closing the dialog included, counts as cancel. `done` runs last, with the
// dialog already gone.
void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingQuestion*>(data);
  pending->answered = true;
  auto done = std::move(pending->done);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  done(response == GTK_RESPONSE_ACCEPT);
}

// Runs when the signal closure is freed, after a response as well as without one, so this is the
// one place that deletes the question.
void forget_question(gpointer data, GClosure*) {
  std::unique_ptr<PendingQuestion> pending(static_cast<PendingQuestion*>(data));
  if (!pending->answered && pending->done) pending->done(false);
}

}  // namespace

void GtkDialogService::message(const MessageRequest& request, std::function<void(bool)> done) {
  GtkWindow* parent = windows_.window(request.parent_window);
  auto flags = parent ? GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT) : GtkDialogFlags(0);
  // The texts are passed as arguments of "%s": a headline such as "50% done" would otherwise be
  // read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(parent, flags, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", request.headline.c_str());
  if (!request.body.empty()) gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", request.body.c_str());
  bool notice = request.cancel_label.empty();
  if (!notice) gtk_dialog_add_button(GTK_DIALOG(dialog), request.cancel_label.c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), request.confirm_label.c_str(), GTK_RESPONSE_ACCEPT);
  // Enter picks cancel in a question and the confirm button in a notice, which has no other.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), notice ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_message_response), new PendingQuestion{std::move(done)},
                        forget_question, GConnectFlags(0));
  gtk_widget_show(dialog);
}

void GtkDialogService::print(const PrintRequest& request, std::function<void(std::string)> done) {
  GtkWindow* parent = windows_.window(request.parent_window);
  run_print(windows_.webview(request.webview), std::move(done), [parent](WebKitPrintOperation*, const SharedJob& job) {
    // The engine's print dialog runs its own loop until it closes; started from the main loop
    // rather than from inside the command that asked for it.
    post_to_main([job, parent] {
      if (job->answered || !job->operation) return;
      // A second reference: finish() empties job->operation while the dialog's own loop may still
      // be running, and the object must last until the call returns.
      GObjectPtr<WebKitPrintOperation> operation = job->operation;
      // A cancelled dialog starts no print, so no signal would answer; after a print response the
      // finished or failed handler does.
      if (webkit_print_operation_run_dialog(operation.get(), parent) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL)
        PrintJob::finish(job, {});
    });
  });
}

// Both kinds of service keep a reference to `windows`, which must outlive them. An empty variable
// counts as unset. Scripted answers are posted to the main loop, so they too arrive after the
// request has returned.
std::unique_ptr<DialogService> make_dialog_service(const GtkWindowLayer& windows) {
  const char* script = std::getenv("TARVO_SCRIPTED_DIALOGS");
  if (!script || !*script) return std::make_unique<GtkDialogService>(windows);
  return std::make_unique<ScriptedDialogService>(
      script,
      [&windows](const PrintRequest& request, const std::string& pdf_path, std::function<void(std::string)> done) {
        print_to_pdf(windows, request, pdf_path, std::move(done));
      },
      [](std::function<void()> answer) { post_to_main(std::move(answer)); });
}

}  // namespace fw
