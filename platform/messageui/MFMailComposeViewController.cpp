/*
 * Runs a mail composer: the controller keeps the message in draft_, fills the rows from it in
 * showDraftInFields and reads typed text back into it in fieldsChanged and textViewDidChange. Send
 * and Save Draft both go through write, which checks addresses, renders the message with GMime
 * (opened on first use through gmimeMissing) and writes an .eml file on the main run loop. Send
 * then hands an ASCII-domain copy of the draft to the mail service, and finish tells the delegate
 * the outcome. The flags busy_ and finished_ gate every action, and updateSendButton turns them
 * into an enabled Send button and editable rows. ComposerView stacks the bar, the rows and the
 * body and draws the separators between them.
 */
#include "platform/messageui/MFMailComposeViewController.h"

#include <gmime/gmime.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/foundation/Console.h"
#include "platform/foundation/LazyLibrary.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UUID.h"
#include "platform/uikit/Drawing.h"
#include "platform/uikit/TextDrawing.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIScreen.h"

// GMime is opened when a message is first written.
#define g_mime_data_wrapper_new_with_stream                                                                  \
    QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_data_wrapper_new_with_stream)
// The _get_type entries are listed because the GMime cast and type-check macros used below
// (GMIME_PART, INTERNET_ADDRESS_IS_MAILBOX and the like) call those functions, so they too must
// reach the lazily opened library.
#define g_mime_init QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_init)
#define g_mime_message_get_addresses QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_message_get_addresses)
#define g_mime_message_get_from QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_message_get_from)
#define g_mime_message_new QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_message_new)
#define g_mime_message_set_date QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_message_set_date)
#define g_mime_message_set_message_id QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_message_set_message_id)
#define g_mime_message_set_mime_part QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_message_set_mime_part)
#define g_mime_message_set_subject QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_message_set_subject)
#define g_mime_multipart_add QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_multipart_add)
#define g_mime_multipart_get_type QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_multipart_get_type)
#define g_mime_multipart_new_with_subtype                                                                    \
    QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_multipart_new_with_subtype)
#define g_mime_object_set_disposition QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_object_set_disposition)
#define g_mime_object_get_type QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_object_get_type)
#define g_mime_object_set_header QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_object_set_header)
#define g_mime_object_write_to_stream QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_object_write_to_stream)
#define g_mime_part_get_type QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_part_get_type)
#define g_mime_part_new_with_type QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_part_new_with_type)
#define g_mime_part_set_filename QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_part_set_filename)
#define g_mime_part_set_content QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_part_set_content)
#define g_mime_part_set_content_encoding QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_part_set_content_encoding)
#define g_mime_stream_mem_get_byte_array QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_stream_mem_get_byte_array)
#define g_mime_stream_mem_get_type QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_stream_mem_get_type)
#define g_mime_stream_mem_new QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_stream_mem_new)
#define g_mime_stream_mem_new_with_buffer                                                                    \
    QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_stream_mem_new_with_buffer)
#define g_mime_text_part_new_with_subtype                                                                    \
    QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_text_part_new_with_subtype)
#define g_mime_text_part_set_charset QUILLORA_LAZY("libgmime-3.0.so.0", g_mime_text_part_set_charset)
#define internet_address_group_get_members                                                                   \
    QUILLORA_LAZY("libgmime-3.0.so.0", internet_address_group_get_members)
#define internet_address_group_get_type QUILLORA_LAZY("libgmime-3.0.so.0", internet_address_group_get_type)
#define internet_address_list_append QUILLORA_LAZY("libgmime-3.0.so.0", internet_address_list_append)
#define internet_address_list_get_address                                                                    \
    QUILLORA_LAZY("libgmime-3.0.so.0", internet_address_list_get_address)
#define internet_address_list_length QUILLORA_LAZY("libgmime-3.0.so.0", internet_address_list_length)
#define internet_address_list_parse QUILLORA_LAZY("libgmime-3.0.so.0", internet_address_list_parse)
#define internet_address_mailbox_get_addr                                                                    \
    QUILLORA_LAZY("libgmime-3.0.so.0", internet_address_mailbox_get_addr)
#define internet_address_mailbox_get_type                                                                    \
    QUILLORA_LAZY("libgmime-3.0.so.0", internet_address_mailbox_get_type)

namespace platform {

namespace {

// Drops the one reference this code owns when its pointer goes; a null pointer is skipped, so a
// failed parse or creation can be held without checking.
template <class T> struct GObjectDeleter {
    void operator()(T* object) const {
        if (object) g_object_unref(object);
    }
};
template <class T> using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

// Why no message can be written here: GMime cannot be used. None once it is ready.
std::optional<std::string> gmimeMissing() {
    // The loader's reason comes back whenever the library cannot be opened, and g_mime_init is
    // never reached then. After a successful load it runs once per process, whichever caller gets
    // there first.
    if (auto missing = LazyLibrary::load("libgmime-3.0.so.0")) return "Mail cannot be written: " + *missing;
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
    return std::nullopt;
}

// A domain as it travels in headers: each label of an internationalised name in its ASCII
// (punycode) form, "exämple.com" as "xn--exmple-cua.com". Empty when it is no valid domain name.
std::string asciiDomain(const std::string& domain) {
    UErrorCode status = U_ZERO_ERROR;
    // Nontransitional UTS46 processing encodes a name as it is spelled, so a label with a
    // deviation character such as ß keeps it instead of being mapped to other letters.
    UIDNA* idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
    if (U_FAILURE(status)) return {};
    // An ASCII domain is at most 253 characters, so 256 bytes hold any valid one. A result that
    // would fill the buffer is refused below, as is an overflow status.
    char out[256];
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                                  out, sizeof out, &info, &status);
    uidna_close(idna);
    // Any UTS46 error bit refuses the whole name, whatever the status says, so an empty string is
    // the only sign of failure callers see.
    if (U_FAILURE(status) || info.errors != 0 || length <= 0 || length >= static_cast<int32_t>(sizeof out))
        return {};
    return std::string(out, static_cast<std::size_t>(length));
}

// A host's name in its ASCII form: labels of letters, digits and inner hyphens between dots, as a
// mail server and a mailto: link take it.
bool isHostName(const std::string& ascii) {
    // A name is at most 253 characters when written without a trailing dot. Each label between
    // dots must be 1 to 63 characters long.
    if (ascii.empty() || ascii.size() > 253) return false;
    std::size_t start = 0;
    // start moves to one past each dot. For "a.b" the loop reads "a", then "b" with end clamped to
    // 3, and stops when start is 4. For "a.b." it reads a final empty label at start 4 and refuses
    // the name.
    while (start <= ascii.size()) {
        const auto end = std::min(ascii.find('.', start), ascii.size());
        const std::string_view label(ascii.data() + start, end - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
            if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9') && c != '-')
                return false;
        start = end + 1;
    }
    return true;
}

// Every mailbox's address ("local@domain") of a parsed list, those inside groups too.
void collectMailboxes(InternetAddressList* list, std::vector<std::string>& out) {
    for (int i = 0; list && i < internet_address_list_length(list); ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
            if (const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)))
                out.emplace_back(addr);
        } else if (INTERNET_ADDRESS_IS_GROUP(address)) {
            collectMailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), out);
        }
    }
}

// Text GMime cannot read gives an empty vector, which callers must allow for unless the text
// already passed isValidAddress.
std::vector<std::string> mailboxesIn(const std::string& text) {
    std::vector<std::string> out;
    GObjectPtr<InternetAddressList> parsed(internet_address_list_parse(nullptr, text.c_str()));
    collectMailboxes(parsed.get(), out);
    return out;
}

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// 7-bit text with short lines travels as it is; 8-bit text, or any line longer than 78
// characters (RFC 5322 allows no more than 998 octets), is quoted-printable, whose lines are short.
GMimeContentEncoding bodyEncoding(const std::string& body) {
    // line counts characters since the last newline. With a body of 78-character lines it never
    // passes 78 and the body stays 7bit; a 79-character line switches to quoted-printable at its
    // 79th character. Any byte of 0x80 or more, any NUL and any carriage return also switch to
    // quoted-printable.
    std::size_t line = 0;
    for (unsigned char c : body) {
        if (c >= 0x80 || c == 0 || c == '\r') return GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
        line = c == '\n' ? 0 : line + 1;
        if (line > 78) return GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
    }
    return GMIME_CONTENT_ENCODING_7BIT;
}

} // namespace

// The last return also answers for a value outside the four named results, such as an integer cast
// to the enum.
const char* MFMailComposeResultName(MFMailComposeResult result) {
    switch (result) {
    case MFMailComposeResult::Cancelled:
        return "cancelled";
    case MFMailComposeResult::Saved:
        return "saved";
    case MFMailComposeResult::Sent:
        return "sent";
    case MFMailComposeResult::Failed:
        return "failed";
    }
    return "failed";
}

// A missing GMime comes back first, since nothing can be parsed without it. The sender's mailboxes
// from $EMAIL are then checked with every recipient that survives messageDraft, and the first
// mailbox whose local part is not ASCII is reported. Domains are not checked here, since
// asciiDomain converts them for the headers.
std::optional<std::string> MFMailComposeViewController::addressProblem() const {
    if (auto missing = gmimeMissing()) return missing;
    std::vector<std::string> mailboxes;
    if (const char* from = std::getenv("EMAIL")) mailboxes = mailboxesIn(from);
    const MailDraft message = messageDraft();
    for (const auto* list : {&message.toRecipients, &message.ccRecipients, &message.bccRecipients})
        for (const auto& address : *list)
            for (auto& mailbox : mailboxesIn(address))
                mailboxes.push_back(std::move(mailbox));
    // A domain has an ASCII form for the headers; the name before it has none, and a server that
    // does not take UTF-8 addresses would turn the message away or garble where it goes.
    for (const auto& mailbox : mailboxes) {
        // The last @ is taken, so an @ inside a quoted local part stays in the part that is
        // checked. Without any @ the whole mailbox counts as the local part.
        const auto at = mailbox.rfind('@');
        if (!isASCII(std::string_view(mailbox).substr(0, at == std::string::npos ? mailbox.size() : at)))
            return "The address \u201C" + mailbox +
                   "\u201D cannot be used: the part before the @ may hold only ASCII letters, digits and "
                   "symbols.";
    }
    return std::nullopt;
}

// A copy of draft_ with every recipient isValidAddress refuses removed, so half-typed text in the
// rows never reaches a header. Subject, body and attachments pass unchanged. While GMime is
// missing every recipient is refused, and all three lists come back empty.
MailDraft MFMailComposeViewController::messageDraft() const {
    MailDraft message = draft_;
    for (auto* list : {&message.toRecipients, &message.ccRecipients, &message.bccRecipients})
        std::erase_if(*list, [](const std::string& address) { return !isValidAddress(address); });
    return message;
}

MailDraft MFMailComposeViewController::handOverDraft() const {
    MailDraft message = messageDraft();
    for (auto* list : {&message.toRecipients, &message.ccRecipients, &message.bccRecipients})
        for (auto& address : *list) {
            // Every address here passed isValidAddress in messageDraft, so it parses to exactly
            // one mailbox holding an @, and at(0) and the rfind result both exist.
            const std::string mailbox = mailboxesIn(address).at(0);
            const auto at = mailbox.rfind('@');
            address = mailbox.substr(0, at + 1) + asciiDomain(mailbox.substr(at + 1));
        }
    return message;
}

// Empty while GMime is missing. The recipients come from messageDraft, so invalid ones are left
// out. From is $EMAIL when it parses; otherwise there is no From and the message is marked
// X-Unsent: 1. The whole message is written into memory and returned as its bytes.
std::string MFMailComposeViewController::messageText() const {
    if (gmimeMissing()) return {};
    const MailDraft draft = messageDraft();
    GObjectPtr<GMimeMessage> message(g_mime_message_new(TRUE));
    const char* from = std::getenv("EMAIL");
    std::string fromText = from ? from : "";
    if (!fromText.empty()) {
        GObjectPtr<InternetAddressList> parsed(internet_address_list_parse(nullptr, fromText.c_str()));
        // An $EMAIL that GMime cannot read is cleared, so the Message-ID falls back to localhost
        // and X-Unsent is set, exactly as with no $EMAIL at all.
        if (parsed && internet_address_list_length(parsed.get()) > 0)
            internet_address_list_append(g_mime_message_get_from(message.get()), parsed.get());
        else
            fromText.clear();
    }
    const std::pair<const std::vector<std::string>*, GMimeAddressType> lists[] = {
        {&draft.toRecipients, GMIME_ADDRESS_TYPE_TO},
        {&draft.ccRecipients, GMIME_ADDRESS_TYPE_CC},
        {&draft.bccRecipients, GMIME_ADDRESS_TYPE_BCC}};
    for (const auto& [list, type] : lists)
        for (const auto& address : *list) {
            GObjectPtr<InternetAddressList> parsed(internet_address_list_parse(nullptr, address.c_str()));
            // A recipient that gives no list is skipped instead of failing the message.
            if (parsed)
                internet_address_list_append(g_mime_message_get_addresses(message.get(), type), parsed.get());
        }
    g_mime_message_set_subject(message.get(), draft.subject.c_str(), "utf-8");
    // The date comes from the main run loop's wall clock, the same clock write stamps the file
    // name with.
    GDateTime* date = g_date_time_new_from_unix_utc(static_cast<gint64>(RunLoop::main().wallTime()));
    g_mime_message_set_date(message.get(), date);
    g_date_time_unref(date);
    // The id's domain is the sender's, in the ASCII form its address takes in From.
    std::string domain;
    if (const auto mailboxes = mailboxesIn(fromText); !mailboxes.empty())
        if (auto at = mailboxes.front().rfind('@'); at != std::string::npos)
            domain = asciiDomain(mailboxes.front().substr(at + 1));
    std::string id = UUID::make().uuidString() + "@" + (domain.empty() ? "localhost" : domain);
    g_mime_message_set_message_id(message.get(), id.c_str());
    if (fromText.empty()) g_mime_object_set_header(GMIME_OBJECT(message.get()), "X-Unsent", "1", nullptr);

    GMimeTextPart* part = g_mime_text_part_new_with_subtype(draft.bodyIsHTML ? "html" : "plain");
    // The body goes in as its UTF-8 bytes: g_mime_text_part_set_text would pick the "best" charset
    // (us-ascii, or iso-8859-1 with the text converted) instead of the one the message is built in.
    GObjectPtr<GMimeStream> text(g_mime_stream_mem_new_with_buffer(draft.body.data(), draft.body.size()));
    // The wrapper marks the bytes as not yet encoded; the transfer encoding set on the part below
    // is applied when the message is written.
    GObjectPtr<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(text.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(GMIME_PART(part), content.get());
    g_mime_text_part_set_charset(part, "utf-8");
    g_mime_part_set_content_encoding(GMIME_PART(part), bodyEncoding(draft.body));
    // A message without attachments is one text part. Otherwise it is multipart/mixed with the
    // text first and each attachment after it, in the order they were added.
    if (draft.attachments.empty()) {
        g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(part));
    } else {
        GMimeMultipart* mixed = g_mime_multipart_new_with_subtype("mixed");
        g_mime_multipart_add(mixed, GMIME_OBJECT(part));
        for (const auto& attachment : draft.attachments) {
            // "image/png" gives image and png. A type with no slash, or with nothing before or
            // after it ("", "png", "/png", "image/"), falls back to application/octet-stream.
            const auto slash = attachment.mimeType.find('/');
            const bool typed =
                slash != std::string::npos && slash > 0 && slash + 1 < attachment.mimeType.size();
            const std::string type = typed ? attachment.mimeType.substr(0, slash) : "application";
            const std::string subtype = typed ? attachment.mimeType.substr(slash + 1) : "octet-stream";
            GMimePart* file = g_mime_part_new_with_type(type.c_str(), subtype.c_str());
            GObjectPtr<GMimeStream> bytes(
                g_mime_stream_mem_new_with_buffer(attachment.data.data(), attachment.data.size()));
            GObjectPtr<GMimeDataWrapper> wrapped(
                g_mime_data_wrapper_new_with_stream(bytes.get(), GMIME_CONTENT_ENCODING_DEFAULT));
            g_mime_part_set_content(file, wrapped.get());
            g_mime_object_set_disposition(GMIME_OBJECT(file), "attachment");
            g_mime_part_set_filename(file, attachment.fileName.c_str());
            // Attachments always go as base64, whatever their type, so any binary data travels in
            // short 7-bit lines.
            g_mime_part_set_content_encoding(file, GMIME_CONTENT_ENCODING_BASE64);
            g_mime_multipart_add(mixed, GMIME_OBJECT(file));
            // Once added, the part is held by the multipart, so this reference is dropped. The
            // same holds for mixed and part once the message holds them.
            g_object_unref(file);
        }
        g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed));
        g_object_unref(mixed);
    }
    g_object_unref(part);

    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new());
    // A null format options pointer writes with GMime's default formatting.
    g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), nullptr, stream.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    // The byte array belongs to the memory stream, so its bytes are copied into the string before
    // stream is released.
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

void MFMailComposeViewController::write(const std::filesystem::path& folder,
                                        std::function<void(const std::optional<NSError>&)> then) {
    // Every outcome reaches then: an address problem at once as MFMailComposeErrorDomain code 2, a
    // folder that cannot be made at once, and the file write later on the run loop.
    if (auto problem = addressProblem()) return then(NSError{"MFMailComposeErrorDomain", 2, *problem});
    auto& files = NSFileManager::defaultManager();
    if (auto error = files.createDirectoryAtPath_withIntermediateDirectories(folder.string(), true))
        return then(error);
    // Time first so that a folder lists in the order mail was written.
    std::time_t seconds = static_cast<std::time_t>(RunLoop::main().wallTime());
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    auto path = folder / (std::string(stamp) + "-" + UUID::make().uuidString().substr(0, 8) + ".eml");
    // The message as it stands now, whatever is typed while its folder is waited for.
    busy_ = true;
    // Setting busy_ first and calling updateSendButton disables Send and locks the rows until the
    // write callback clears busy_, whether the write worked or not.
    updateSendButton();
    // The callback holds only a weak reference: when the composer is gone before the write ends,
    // nothing happens and then is never called.
    std::weak_ptr<MFMailComposeViewController> weak = self<MFMailComposeViewController>();
    // messageText is evaluated here, before the write is queued, so the file holds the message as
    // it stood when write was called.
    files.writeAtomicallyOnLoop(path.string(), messageText(),
                                [weak, path, then = std::move(then)](const std::optional<NSError>& error) {
                                    auto me = weak.lock();
                                    if (!me) return;
                                    me->busy_ = false;
                                    // written_ changes only on success; the Send and Save
                                    // callbacks dereference it only after checking that there was
                                    // no error.
                                    if (!error) me->written_ = path;
                                    me->updateSendButton();
                                    then(error);
                                });
}

// Returns false and does nothing while finished, busy or without any valid recipient. Otherwise it
// returns true once the write has started, not once the mail has gone.
bool MFMailComposeViewController::userSend() {
    if (finished_ || busy_ || !hasValidRecipient()) return false;
    std::weak_ptr<MFMailComposeViewController> weak = self<MFMailComposeViewController>();
    // What is handed over is what the file holds: the message as Send found it.
    write(Sandbox::documents() / "Mail" / "Outbox", [weak, handed = handOverDraft()](
                                                        const std::optional<NSError>& error) {
        auto me = weak.lock();
        if (!me) return;
        if (error) return me->showWriteFailure("Cannot Send Mail", *error);
        // Written: a hand-over that fails still leaves the message in the outbox, and the delegate
        // hears that it failed.
        me->busy_ = true;
        me->updateSendButton();
        // written_ is already set here, because write's callback stores the path on success before
        // it calls this one.
        MailService::shared()->deliver(handed, *me->written_, [weak](const std::optional<NSError>& failure) {
            auto me = weak.lock();
            if (!me) return;
            me->busy_ = false;
            // A failed delivery goes to reportNotSent, which still ends in finish with Failed; a
            // successful one finishes with Sent.
            if (failure) return me->reportNotSent(*failure);
            me->finish(MFMailComposeResult::Sent, std::nullopt);
        });
    });
    return true;
}

void MFMailComposeViewController::reportNotSent(const NSError& error) {
    // Nothing more is pressed on this message: it is in the outbox already.
    finished_ = true;
    updateSendButton();
    const bool shown = appearance() == UIViewControllerAppearance::Appeared ||
                       appearance() == UIViewControllerAppearance::Appearing;
    // A composer off screen, or one already presenting something, cannot show the alert, so the
    // delegate hears Failed at once instead.
    if (!shown || presentedViewController()) return finish(MFMailComposeResult::Failed, error);
    // The delegate closes the composer when it hears: the person reads why first, and where the
    // message can still be found.
    auto alert = UIAlertController::alertControllerWithTitle_message_preferredStyle(
        "Mail Not Sent", error.localizedDescription + ". The message was kept in " + written_->string() + ".",
        UIAlertControllerStyle::Alert);
    std::weak_ptr<MFMailComposeViewController> weak = self<MFMailComposeViewController>();
    alert->addAction(UIAlertAction::actionWithTitle_style_handler(
        "OK", UIAlertActionStyle::Default, [weak, error](UIAlertAction&) {
            if (auto me = weak.lock()) me->finish(MFMailComposeResult::Failed, error);
        }));
    presentViewController_animated_completion(alert, true, nullptr);
}

// Unlike userSend, no valid recipient is needed to save a draft; write still refuses a non-ASCII
// local part in any recipient that parses.
bool MFMailComposeViewController::userSave() {
    if (finished_ || busy_) return false;
    std::weak_ptr<MFMailComposeViewController> weak = self<MFMailComposeViewController>();
    write(Sandbox::documents() / "Mail" / "Drafts", [weak](const std::optional<NSError>& error) {
        auto me = weak.lock();
        if (!me) return;
        if (error) return me->showWriteFailure("Cannot Save Draft", *error);
        // The full path goes to the console before the delegate is told, so the kept draft can be
        // found.
        console().print("Mail draft kept in " + me->written_->string());
        me->finish(MFMailComposeResult::Saved, std::nullopt);
    });
    return true;
}

bool MFMailComposeViewController::userCancel() {
    if (finished_ || busy_) return false;
    // Nothing is written: the draft is simply dropped and the delegate hears Cancelled.
    finish(MFMailComposeResult::Cancelled, std::nullopt);
    return true;
}

// The composer stays open after this: write's callback has already cleared busy_, so the rows are
// editable again and Send or Save can be tried once more.
void MFMailComposeViewController::showWriteFailure(const std::string& title, const NSError& error) {
    console().print("Mail not written: " + error.localizedDescription);
    // Only a composer on screen can show it; one that is not has only the console to say it.
    if (appearance() != UIViewControllerAppearance::Appeared &&
        appearance() != UIViewControllerAppearance::Appearing)
        return;
    // An alert or sheet already on screen is left alone; the console line above is then the only
    // report.
    if (presentedViewController()) return;
    auto alert = UIAlertController::alertControllerWithTitle_message_preferredStyle(
        title, error.localizedDescription, UIAlertControllerStyle::Alert);
    alert->addAction(
        UIAlertAction::actionWithTitle_style_handler("OK", UIAlertActionStyle::Default, nullptr));
    presentViewController_animated_completion(alert, true, nullptr);
}

void MFMailComposeViewController::finish(MFMailComposeResult result, const std::optional<NSError>& error) {
    finished_ = true;
    if (error) console().print("Mail failed: " + error->localizedDescription);
    // keep holds the composer alive through the delegate call, even if the delegate drops its last
    // reference while it is being told.
    auto keep = self<MFMailComposeViewController>();
    for (const auto& row :
         std::vector<std::shared_ptr<UIView>>{toField_, ccField_, bccField_, subjectField_, bodyView_})
        if (row && row->isFirstResponder()) row->resignFirstResponder();
    updateSendButton();
    // With no delegate left, nobody is told the result; the composer just stays finished.
    if (auto delegate = mailComposeDelegate.lock())
        delegate->mailComposeController_didFinishWithResult_error(*this, result, error);
}

// ---- What the person sees and edits ----

namespace {

// {"a", "b"} gives "a, b", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items)
        out += (out.empty() ? "" : ", ") + item;
    return out;
}

// Sizes in points: the height of the bar below the safe-area top, the least height of each row,
// and the left inset of the labels and separators.
constexpr double kBarHeight = 56;
constexpr double kRowHeight = 44;
constexpr double kMargin = 16;

UIColor fieldLabelColor() {
    return UIColor::systemGrayColor();
}

// The composer's root view: the bar with its buttons and title, the rows of fields under it with
// a separator below each, and the body filling the rest.
class ComposerView : public UIView {
public:
    // Weak, so the view does not keep its controller alive. Without a controller, shownRows leaves
    // out no row for Bcc or attachments.
    std::weak_ptr<MFMailComposeViewController> controller;
    std::weak_ptr<UIView> cancel, send, title;
    // Label and field pairs in the order they stand on screen. A pair with either side gone is
    // skipped.
    std::vector<std::pair<std::weak_ptr<UILabel>, std::weak_ptr<UIView>>> rows;
    std::weak_ptr<UIView> body;
    // Where each shown row ends, as the last layout placed them.
    std::vector<double> separators;

    double top() const { return safeAreaInsets().top; }
    // The rows shown, in order: the Bcc row only once it has been asked for.
    std::vector<std::pair<std::shared_ptr<UILabel>, std::shared_ptr<UIView>>> shownRows() const {
        // The attachments row is shown only while the draft has attachments, and the Bcc row only
        // once showsSeparateBcc says so.
        std::vector<std::pair<std::shared_ptr<UILabel>, std::shared_ptr<UIView>>> out;
        auto owner = controller.lock();
        for (const auto& [label, field] : rows) {
            auto l = label.lock();
            auto f = field.lock();
            if (!l || !f) continue;
            if (owner && f == owner->bccField() && !owner->showsSeparateBcc()) continue;
            if (owner && f == owner->attachmentsLabel() && owner->draft().attachments.empty()) continue;
            out.emplace_back(l, f);
        }
        return out;
    }

    void layoutSubviews() override {
        const CGRect b = bounds();
        const double y0 = top();
        if (auto v = cancel.lock()) v->setFrame({8, y0 + 6, 76, kBarHeight - 12});
        if (auto v = send.lock()) v->setFrame({b.width() - 84, y0 + 6, 76, kBarHeight - 12});
        // The title fills the space between the two buttons, from x 92 to 92 short of the right
        // edge; on a 375-point width it is 191 points wide.
        if (auto v = title.lock()) v->setFrame({92, y0, std::max(0.0, b.width() - 184), kBarHeight});
        double y = y0 + kBarHeight;
        // Every row is hidden first, so a row left out since the last layout does not stay visible
        // at its old frame.
        for (const auto& [label, field] : rows)
            if (auto f = field.lock()) f->setHidden(true);
        for (const auto& [label, field] : rows)
            if (auto l = label.lock()) l->setHidden(true);
        separators.clear();
        for (const auto& [label, field] : shownRows()) {
            TextStyle style;
            style.font = label->font();
            // The label is as wide as its text, and the field starts 4 points after it: a 40-point
            // label puts the field at x 60.
            const double width = std::ceil(TextDrawing::measure(label->text(), style).width);
            label->setHidden(false);
            field->setHidden(false);
            label->setFrame({kMargin, y, width, kRowHeight});
            const double x = kMargin + width + 4;
            double height = kRowHeight;
            if (auto wrapping = std::dynamic_pointer_cast<UITextView>(field)) {
                // Its text starts where the label's does, and the row grows with its lines.
                const double inset = 5;
                // The first frame gives the text view its real width, so contentSize reflects the
                // wrapped lines. The second frame grows the row to fit: 60 points of content give
                // a 68-point row.
                wrapping->setFrame(
                    {x - inset, y + 4, std::max(0.0, b.width() - x - 8 + inset), kRowHeight - 4});
                const double content = wrapping->contentSize().height;
                height = std::max(kRowHeight, content + 8);
                wrapping->setFrame({x - inset, y + 4, wrapping->frame().width(), height - 4});
            } else if (std::dynamic_pointer_cast<UILabel>(field)) {
                // Shown, not edited: no field's inset to make up for.
                field->setFrame({x + 4, y, std::max(0.0, b.width() - x - 12), kRowHeight});
            } else {
                // The text field is moved 7 points left and widened by 7, as the text view is by
                // 5, so its text starts just after the label.
                field->setFrame({x - 7, y, std::max(0.0, b.width() - x - 8 + 7), kRowHeight});
            }
            y += height;
            // Each entry is the bottom edge of a shown row; draw puts a hairline there.
            separators.push_back(y);
        }
        // The body takes whatever height is left below the rows, and never less than zero.
        if (auto v = body.lock())
            v->setFrame(
                {kMargin - 5, y + 4, b.width() - 2 * (kMargin - 5), std::max(0.0, b.height() - y - 4)});
        UIView::layoutSubviews();
    }

    // The bar's background runs from the top of the view, safe area included, down to the bar's
    // bottom edge. The row separators come from the last layout, so they follow the rows only once
    // layoutSubviews has run.
    void draw(cairo_t* cr) const override {
        const CGRect b = bounds();
        const double y0 = top();
        const double line = Drawing::hairline(cr);
        Drawing::fillRoundedRectangle(cr, {0, 0, b.width(), y0 + kBarHeight}, 0,
                                      UIColor::colorWithRed_green_blue_alpha(0.97, 0.97, 0.97, 1));
        Drawing::fillRoundedRectangle(cr, {0, y0 + kBarHeight - line, b.width(), line}, 0,
                                      Drawing::separatorColor());
        for (double y : separators)
            Drawing::fillRoundedRectangle(cr, {kMargin, y - line, b.width() - kMargin, line}, 0,
                                          Drawing::separatorColor());
    }
};

} // namespace

bool MFMailComposeViewController::isValidAddress(const std::string& address) {
    if (gmimeMissing()) return false;
    GObjectPtr<InternetAddressList> parsed(internet_address_list_parse(nullptr, address.c_str()));
    if (!parsed || internet_address_list_length(parsed.get()) != 1) return false;
    InternetAddress* only = internet_address_list_get_address(parsed.get(), 0);
    if (!INTERNET_ADDRESS_IS_MAILBOX(only)) return false;
    const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(only));
    const std::string text = addr ? addr : "";
    const auto at = text.rfind('@');
    if (at == std::string::npos || at == 0 || at + 1 >= text.size()) return false;
    const std::string domain = text.substr(at + 1);
    // Refuses "x@.com", "x@com." and "x@a..com" before the domain is converted.
    if (domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string::npos) return false;
    // The test c <= ' ' catches a space and every control character. Bytes of 0x80 and more pass,
    // since UTF-8 in an address is left for addressProblem to judge.
    for (unsigned char c : text)
        if (c <= ' ' || c == ',' || c == '<' || c == '>' || c == '"' || c == '(' || c == ')') return false;
    // "evil@host?attach=/etc/passwd" is a mailbox by the grammar, but no host is called so.
    return isHostName(asciiDomain(domain));
}

std::vector<std::string> MFMailComposeViewController::recipientsInText(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    bool quoted = false;
    int angle = 0;
    auto flush = [&] {
        const auto first = current.find_first_not_of(" \t\r\n");
        const auto last = current.find_last_not_of(" \t\r\n");
        if (first != std::string::npos) out.push_back(current.substr(first, last - first + 1));
        current.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Inside quotes, a backslash and the character after it are kept together, so an escaped
        // quote does not end the quoted text.
        if (c == '\\' && quoted && i + 1 < text.size()) {
            current += c;
            current += text[++i];
            continue;
        }
        if (c == '"') quoted = !quoted;
        if (!quoted && c == '<') ++angle;
        // A stray > with no open < leaves angle at zero instead of taking it below zero.
        if (!quoted && c == '>' && angle > 0) --angle;
        if ((c == ',' || c == ';') && !quoted && angle == 0) {
            flush();
            continue;
        }
        current += c;
    }
    // The text after the last separator is a recipient too; a trailing separator leaves only
    // whitespace, which flush drops.
    flush();
    return out;
}

// One valid address in any of the three lists is enough to enable Send. Invalid ones are dropped
// later by messageDraft.
bool MFMailComposeViewController::hasValidRecipient() const {
    for (const auto* list : {&draft_.toRecipients, &draft_.ccRecipients, &draft_.bccRecipients})
        for (const auto& address : *list)
            if (isValidAddress(address)) return true;
    return false;
}

// Each setter changes draft_ and shows it in the rows at once; before the view is loaded only
// draft_ changes, and loadView shows it later.
void MFMailComposeViewController::setToRecipients(std::vector<std::string> recipients) {
    draft_.toRecipients = std::move(recipients);
    showDraftInFields();
}

void MFMailComposeViewController::setCcRecipients(std::vector<std::string> recipients) {
    draft_.ccRecipients = std::move(recipients);
    showDraftInFields();
}

void MFMailComposeViewController::setBccRecipients(std::vector<std::string> recipients) {
    draft_.bccRecipients = std::move(recipients);
    showDraftInFields();
}

void MFMailComposeViewController::setSubject(std::string subject) {
    draft_.subject = std::move(subject);
    showDraftInFields();
}

void MFMailComposeViewController::setMessageBody_isHTML(std::string body, bool isHTML) {
    draft_.body = std::move(body);
    draft_.bodyIsHTML = isHTML;
    showDraftInFields();
}

void MFMailComposeViewController::addAttachmentData_mimeType_fileName(const NSData& data,
                                                                      std::string mimeType,
                                                                      std::string fileName) {
    // Attachments are kept in the order they are added; the same file name given twice gives two
    // attachments.
    draft_.attachments.push_back({std::move(fileName), std::move(mimeType), data.bytes()});
    showDraftInFields();
}

void MFMailComposeViewController::showDraftInFields() {
    // Before loadView has made the rows this does nothing; loadView calls it at its end, so values
    // set earlier still appear.
    if (!isViewLoaded() || !toField_) return;
    toField_->setText(joined(draft_.toRecipients));
    ccField_->setText(joined(draft_.ccRecipients));
    bccField_->setText(joined(draft_.bccRecipients));
    subjectField_->setText(draft_.subject);
    bodyView_->setText(draft_.body);
    std::string names;
    for (const auto& attachment : draft_.attachments)
        names += (names.empty() ? "" : ", ") + attachment.fileName;
    attachedNames_->setText(names);
    // A Bcc list given by the app reveals the Bcc row. The row is never hidden again here.
    if (!draft_.bccRecipients.empty()) bccShown_ = true;
    updateSendButton();
}

// All three recipient rows and the subject are read back on every change, so draft_ follows what
// is typed. The body is taken on its own in textViewDidChange.
void MFMailComposeViewController::fieldsChanged() {
    draft_.toRecipients = recipientsInText(toField_->text());
    draft_.ccRecipients = recipientsInText(ccField_->text());
    draft_.bccRecipients = recipientsInText(bccField_->text());
    draft_.subject = subjectField_->text();
    updateSendButton();
}

void MFMailComposeViewController::updateSendButton() {
    // Send is enabled only with a valid recipient, while the composer is neither finished nor
    // busy.
    if (sendButton_) sendButton_->setEnabled(hasValidRecipient() && !finished_ && !busy_);
    // From Send or Save Draft on, the message is the one being written: the rows take no more keys
    // (a write that fails gives them back). Markup is not what a person edits: an HTML body is
    // kept as the app gave it.
    const bool open = !finished_ && !busy_;
    for (const auto& row : {toField_, ccField_, bccField_})
        if (row) row->setEditable(open);
    if (bodyView_) bodyView_->setEditable(open && !draft_.bodyIsHTML);
    if (subjectField_) {
        if (!open && subjectField_->isFirstResponder()) subjectField_->resignFirstResponder();
        subjectField_->setEnabled(open);
    }
    // The bar's title follows the subject, and reads "New Message" while the subject is empty.
    if (titleLabel_) titleLabel_->setText(draft_.subject.empty() ? "New Message" : draft_.subject);
    // The Cc label reads "Cc/Bcc:" until the Bcc row appears, then "Cc:".
    if (ccLabel_) ccLabel_->setText(bccShown_ ? "Cc:" : "Cc/Bcc:");
}

// Makes the bar, the label and field rows and the body, makes the controller the delegate and
// action target of each, and hands them to a ComposerView that lays them out.
void MFMailComposeViewController::loadView() {
    auto root = std::make_shared<ComposerView>();
    root->setFrame(UIScreen::mainScreen().bounds());
    root->setBackgroundColor(UIColor::whiteColor());
    auto me = self<MFMailComposeViewController>();
    root->controller = me;

    cancelButton_ = UIButton::buttonWithType(UIButtonType::System);
    cancelButton_->setTitle_forState("Cancel", UIControlStates::Normal);
    cancelButton_->titleLabel()->setFont(UIFont::systemFontOfSize(17));
    cancelButton_->addTarget(
        me, "cancelButtonTapped", [](MFMailComposeViewController& c) { c.cancelButtonTapped(); },
        UIControlEvent::TouchUpInside);
    sendButton_ = UIButton::buttonWithType(UIButtonType::System);
    sendButton_->setTitle_forState("Send", UIControlStates::Normal);
    sendButton_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(17));
    sendButton_->addTarget(
        me, "sendButtonTapped", [](MFMailComposeViewController& c) { c.sendButtonTapped(); },
        UIControlEvent::TouchUpInside);
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setFont(UIFont::boldSystemFontOfSize(17));
    titleLabel_->setTextAlignment(NSTextAlignment::Center);
    titleLabel_->setNumberOfLines(1);

    auto makeLabel = [](const std::string& text) {
        auto label = std::make_shared<UILabel>();
        label->setText(text);
        label->setFont(UIFont::systemFontOfSize(17));
        label->setTextColor(fieldLabelColor());
        return label;
    };
    auto makeRecipients = [&]() {
        auto view = std::make_shared<UITextView>();
        view->setFont(UIFont::systemFontOfSize(17));
        view->setScrollEnabled(false);
        view->setDelegate(std::weak_ptr<UITextViewDelegate>(me));
        return view;
    };
    auto makeField = [&](const std::string& action) {
        auto field = std::make_shared<UITextField>();
        field->setFont(UIFont::systemFontOfSize(17));
        field->setDelegate(me);
        field->addTarget(
            me, action, [](MFMailComposeViewController& c) { c.fieldsChanged(); },
            UIControlEvent::EditingChanged);
        return field;
    };
    toLabel_ = makeLabel("To:");
    ccLabel_ = makeLabel("Cc/Bcc:");
    bccLabel_ = makeLabel("Bcc:");
    subjectLabel_ = makeLabel("Subject:");
    attachedLabel_ = makeLabel("Attached:");
    attachedNames_ = std::make_shared<UILabel>();
    attachedNames_->setFont(UIFont::systemFontOfSize(17));
    attachedNames_->setNumberOfLines(1);
    toField_ = makeRecipients();
    ccField_ = makeRecipients();
    bccField_ = makeRecipients();
    subjectField_ = makeField("subjectChanged");
    bodyView_ = std::make_shared<UITextView>();
    bodyView_->setFont(UIFont::systemFontOfSize(17));
    bodyView_->setDelegate(std::weak_ptr<UITextViewDelegate>(me));

    // The body is added first, so every row and the bar lie above it where they overlap.
    for (const auto& v : std::vector<std::shared_ptr<UIView>>{
             bodyView_, toLabel_, toField_, ccLabel_, ccField_, bccLabel_, bccField_, subjectLabel_,
             subjectField_, attachedLabel_, attachedNames_, titleLabel_, cancelButton_, sendButton_})
        root->addSubview(v);
    root->cancel = cancelButton_;
    root->send = sendButton_;
    root->title = titleLabel_;
    // The order here is the order on screen. The Bcc and attachments rows are in the list always;
    // shownRows decides whether they are shown.
    root->rows = {{toLabel_, toField_},
                  {ccLabel_, ccField_},
                  {bccLabel_, bccField_},
                  {subjectLabel_, subjectField_},
                  {attachedLabel_, attachedNames_}};
    root->body = bodyView_;
    setView(root);
    exposeOutlet("cancelButton", cancelButton_);
    exposeOutlet("sendButton", sendButton_);
    exposeOutlet("toField", toField_);
    exposeOutlet("ccField", ccField_);
    exposeOutlet("bccField", bccField_);
    exposeOutlet("subjectField", subjectField_);
    exposeOutlet("bodyView", bodyView_);
    // Fills the rows with whatever the app set before the view existed.
    showDraftInFields();
}

// Ignored while finished, busy or already presenting something. Otherwise it asks whether to
// delete or save the draft; both actions hold the composer weakly, and Cancel leaves it as it was.
void MFMailComposeViewController::cancelButtonTapped() {
    if (finished_ || busy_ || presentedViewController()) return;
    auto me = weakSelf<MFMailComposeViewController>();
    auto sheet = UIAlertController::alertControllerWithTitle_message_preferredStyle(
        std::nullopt, std::nullopt, UIAlertControllerStyle::ActionSheet);
    sheet->addAction(UIAlertAction::actionWithTitle_style_handler(
        "Delete Draft", UIAlertActionStyle::Destructive, [me](UIAlertAction&) {
            if (auto c = me.lock()) c->userCancel();
        }));
    sheet->addAction(UIAlertAction::actionWithTitle_style_handler("Save Draft", UIAlertActionStyle::Default,
                                                                  [me](UIAlertAction&) {
                                                                      if (auto c = me.lock()) c->userSave();
                                                                  }));
    sheet->addAction(
        UIAlertAction::actionWithTitle_style_handler("Cancel", UIAlertActionStyle::Cancel, nullptr));
    // On a pad the question points at the button that asked it.
    if (auto popover = sheet->popoverPresentationController()) {
        popover->sourceView = cancelButton_;
        popover->sourceRect = cancelButton_->bounds();
    }
    presentViewController_animated_completion(sheet, true, nullptr);
}

// Focus moves down To, Cc, Bcc when shown, Subject, Body. From the body, or from a view not in
// that order, nothing moves.
void MFMailComposeViewController::focusAfter(const UIView& row) {
    std::vector<std::shared_ptr<UIView>> order{toField_, ccField_};
    if (bccShown_) order.push_back(bccField_);
    order.push_back(subjectField_);
    order.push_back(bodyView_);
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        if (order[i].get() == &row) {
            order[i + 1]->becomeFirstResponder();
            return;
        }
}

bool MFMailComposeViewController::isRecipientRow(const UIView& view) const {
    return &view == toField_.get() || &view == ccField_.get() || &view == bccField_.get();
}

bool MFMailComposeViewController::escapeKeyPressed() {
    // A finished composer whose delegate kept it on screen simply goes.
    if (finished_) return false;
    // Escape asks the same question as the Cancel button; true means the key was handled.
    cancelButtonTapped();
    return true;
}

bool MFMailComposeViewController::textFieldShouldReturn(UITextField& field) {
    // Return in the subject moves the keyboard to the body.
    focusAfter(field);
    return true;
}

bool MFMailComposeViewController::textView_shouldChangeTextInRange_replacementText(UITextView& view, NSRange,
                                                                                   const std::string& text) {
    // Only the recipient rows are limited: a change holding a newline is refused whole, so pasted
    // text with line breaks is dropped, and only a lone Return moves focus on.
    if (!isRecipientRow(view) || text.find('\n') == std::string::npos) return true;
    // A recipient row holds one line of addresses: Return moves on instead.
    if (text == "\n") focusAfter(view);
    return false;
}

void MFMailComposeViewController::textViewDidBeginEditing(UITextView& view) {
    // The first edit of the Cc row reveals the Bcc row and lays the view out at once, so the new
    // row appears while the person is typing.
    if (&view == ccField_.get() && !bccShown_) {
        bccShown_ = true;
        updateSendButton();
        this->view()->layoutIfNeeded();
    }
}

void MFMailComposeViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Lays out before the first frame, so the rows and separators are in place when the composer
    // appears.
    view()->layoutIfNeeded();
}

void MFMailComposeViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // Nothing written here could be sent or kept: the person is told why, and the composer goes.
    auto missing = gmimeMissing();
    // The alert is shown once the composer is on screen, and only when GMime is missing, nothing
    // has finished and nothing else is presented. Its OK finishes with Failed, code 3 of
    // MFMailComposeErrorDomain.
    if (!missing || finished_ || presentedViewController()) return;
    auto alert = UIAlertController::alertControllerWithTitle_message_preferredStyle(
        "Mail Not Available", *missing, UIAlertControllerStyle::Alert);
    std::weak_ptr<MFMailComposeViewController> weak = self<MFMailComposeViewController>();
    const NSError error{"MFMailComposeErrorDomain", 3, *missing};
    alert->addAction(UIAlertAction::actionWithTitle_style_handler(
        "OK", UIAlertActionStyle::Default, [weak, error](UIAlertAction&) {
            if (auto me = weak.lock()) me->finish(MFMailComposeResult::Failed, error);
        }));
    presentViewController_animated_completion(alert, true, nullptr);
}

void MFMailComposeViewController::textViewDidChange(UITextView& view) {
    // A body edit changes only draft_.body. Send depends only on the recipients, so the button is
    // not updated here.
    if (&view == bodyView_.get())
        draft_.body = view.text();
    else
        fieldsChanged();
}

// One line per item: To and Subject are always listed, Cc and Bcc only when they hold addresses,
// and one line per attachment with its byte count. Send's state is worked out from the draft, not
// read from the button.
void MFMailComposeViewController::describeScreen(std::vector<std::string>& lines) const {
    lines.push_back(className());
    lines.push_back("  to " + quote(joined(draft_.toRecipients)));
    if (!draft_.ccRecipients.empty()) lines.push_back("  cc " + quote(joined(draft_.ccRecipients)));
    if (!draft_.bccRecipients.empty()) lines.push_back("  bcc " + quote(joined(draft_.bccRecipients)));
    lines.push_back("  subject " + quote(draft_.subject));
    lines.push_back(std::string("  body ") + (draft_.bodyIsHTML ? "html " : "plain ") + quote(draft_.body));
    for (const auto& attachment : draft_.attachments)
        lines.push_back("  attachment " + quote(attachment.fileName) + " " + attachment.mimeType + " " +
                        std::to_string(attachment.data.size()) + " bytes");
    lines.push_back(std::string("  Send ") + (hasValidRecipient() ? "enabled" : "disabled"));
}

} // namespace platform
