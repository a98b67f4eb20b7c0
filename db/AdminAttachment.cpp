#include "AdminAttachment.h"

#include "ClientLibrary.h"
#include "core/Exceptions.h"
#include "db/internal/DatabaseParameters.h"
#include "db/internal/FbClient.h"
#include "db/internal/FbHandles.h"
#include "db/internal/FbStatus.h"
#include "db/internal/TransactionState.h"

namespace dwindle {

namespace {

std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

} // namespace

// The client's entry points that only whole-database work calls, and so not
// in the program's table.
struct AdminEntries {
    decltype(&::isc_dsql_execute_immediate) isc_dsql_execute_immediate = nullptr;
    decltype(&::isc_drop_database) isc_drop_database = nullptr;

    explicit AdminEntries(const FbClient& fb)
        : isc_dsql_execute_immediate(
              resolveFbEntry<decltype(&::isc_dsql_execute_immediate)>(fb, "isc_dsql_execute_immediate")),
          isc_drop_database(resolveFbEntry<decltype(&::isc_drop_database)>(fb, "isc_drop_database"))
    {
    }
};

struct AdminAttachment::Impl {
    std::string connectionString;
    std::string password;
    const FbClient* fb;
    AdminEntries admin;
    AttachmentHandle attachment;

    explicit Impl(const FbClient& client) : fb(&client), admin(client), attachment(client) {}

    DatabaseParameters dpb(bool forcedWritesOff) const
    {
        DatabaseParameters d;
        d.addText(isc_dpb_user_name, "SYSDBA", "user_name");
        d.addText(isc_dpb_password, password, "password");
        if (forcedWritesOff)
            d.addByte(isc_dpb_force_write, 0);
        return d;
    }

    void attach(bool forcedWritesOff)
    {
        const DatabaseParameters parameters = dpb(forcedWritesOff);
        ISC_STATUS_ARRAY status{};
        fb->isc_attach_database(status, 0, connectionString.c_str(), attachment.get(), parameters.size(),
                                parameters.data());
        if (failed(status)) {
            attachment.forget();
            raiseStatus(*fb, status);
        }
    }

    void executeImmediate(isc_tr_handle* tr, const std::string& sql)
    {
        ISC_STATUS_ARRAY status{};
        admin.isc_dsql_execute_immediate(status, attachment.get(), tr, 0, sql.c_str(), 3, nullptr);
        check(*fb, status);
    }
};

AdminAttachment::AdminAttachment(std::string connectionString, std::string password)
    : impl_(std::make_unique<Impl>(loadFbClient(defaultClientLibrary())))
{
    impl_->connectionString = std::move(connectionString);
    impl_->password = std::move(password);
}

AdminAttachment::~AdminAttachment()
{
    detach();
}

const std::string& AdminAttachment::connectionString() const noexcept
{
    return impl_->connectionString;
}
bool AdminAttachment::attached() const noexcept
{
    return static_cast<bool>(impl_->attachment);
}
void AdminAttachment::detach() noexcept
{
    impl_->attachment.reset();
}

void AdminAttachment::create(int pageSize, int dialect, const std::string& defaultCharset)
{
    Impl& a = *impl_;
    detach();
    std::string sql = "CREATE DATABASE " + quoted(a.connectionString) + " USER 'SYSDBA' PASSWORD " + quoted(a.password);
    if (pageSize > 0)
        sql += " PAGE_SIZE " + std::to_string(pageSize);
    if (!defaultCharset.empty())
        sql += " DEFAULT CHARACTER SET " + defaultCharset;
    ISC_STATUS_ARRAY status{};
    isc_tr_handle noTransaction = 0;
    a.admin.isc_dsql_execute_immediate(status, a.attachment.get(), &noTransaction, 0, sql.c_str(),
                                       static_cast<unsigned short>(dialect), nullptr);
    if (failed(status)) {
        a.attachment.forget();
        raiseStatus(*a.fb, status);
    }
    a.attachment.reset();
    // Forced writes off: test and demo databases need speed, not durability
    // against a power cut.
    a.attach(true);
}

void AdminAttachment::attach()
{
    detach();
    impl_->attach(false);
}

void AdminAttachment::execute(const std::string& sql)
{
    Impl& a = *impl_;
    if (!a.attachment)
        throw EIBClientError("Cannot perform operation -- DB is not open");
    const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_wait};
    TransactionHandle tr(*a.fb);
    startTransaction(*a.fb, a.attachment.get(), tpb, static_cast<int>(sizeof tpb), tr);
    a.executeImmediate(tr.get(), sql); // a failure rolls back as tr is released
    ISC_STATUS_ARRAY status{};
    a.fb->isc_commit_transaction(status, tr.get());
    check(*a.fb, status);
    tr.forget();
}

void AdminAttachment::closeOtherAttachments()
{
    if (!impl_->attachment)
        attach();
    execute("delete from mon$attachments where mon$attachment_id <> current_connection and mon$system_flag = 0");
}

void AdminAttachment::drop()
{
    Impl& a = *impl_;
    closeOtherAttachments();
    ISC_STATUS_ARRAY status{};
    a.admin.isc_drop_database(status, a.attachment.get());
    check(*a.fb, status);
    a.attachment.forget(); // dropping detaches
}

} // namespace dwindle
