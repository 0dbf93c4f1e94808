// The connection's texts for the user, written once: every ESocketError of this layer
// takes its message from here. Each says what failed in the planner's words (never an
// internal method name) and what to do next. "{0}", "{1}" stand for the arguments of
// platform::FillText, in order: {0} is the service's address ("127.0.0.1:8211") unless
// said otherwise.
#pragma once

#include <string_view>

namespace platform::net_texts {

// Before connecting: the host configuration.
inline constexpr std::string_view kNoHost =
    "O endereço do serviço de planejamento não está configurado. Informe o servidor e a "
    "porta na configuração do sistema e abra a tela de novo.";
// {0} the port as configured.
inline constexpr std::string_view kBadPort =
    "A porta do serviço de planejamento ({0}) não é válida: deve estar entre 1 e 65535. "
    "Corrija a configuração do sistema e abra a tela de novo.";
inline constexpr std::string_view kBadServerName =
    "O nome do serviço de planejamento desta tela não é válido. Avise o suporte do sistema.";
inline constexpr std::string_view kBadAddress =
    "O endereço do serviço de planejamento ({0}) não pode ser usado. Corrija a configuração "
    "do sistema e abra a tela de novo.";

// Connecting. {1}: the time-out in milliseconds, or the system's reason.
inline constexpr std::string_view kResolveTimedOut =
    "O endereço do serviço de planejamento {0} não foi encontrado em {1} ms. Verifique a rede "
    "e tente de novo.";
inline constexpr std::string_view kCannotResolve =
    "O endereço do serviço de planejamento {0} não foi encontrado ({1}). Verifique o nome do "
    "servidor na configuração do sistema e a rede, e tente de novo.";
inline constexpr std::string_view kConnectTimedOut =
    "O serviço de planejamento em {0} não atendeu em {1} ms. Verifique se ele está em "
    "execução e se a rede o alcança, e tente de novo.";
inline constexpr std::string_view kCannotConnect =
    "Não foi possível conectar ao serviço de planejamento em {0} ({1}). Verifique se o "
    "serviço está em execução e tente de novo.";
inline constexpr std::string_view kNotHosted =
    "O servidor em {0} não oferece o serviço de planejamento. Verifique o servidor e a porta "
    "na configuração do sistema.";
// {1} the HTTP status.
inline constexpr std::string_view kNotTheService =
    "O programa que atende em {0} não é o serviço de planejamento (HTTP {1}). Verifique o "
    "servidor e a porta na configuração do sistema.";
inline constexpr std::string_view kNotConnected =
    "A tela não está conectada ao serviço de planejamento. Feche-a e abra-a de novo.";

// The encrypted connection (TLS), checked before any request is sent.
// {0} the authority file as configured; {1} the system's reason.
inline constexpr std::string_view kTlsAuthorityUnreadable =
    "O arquivo da autoridade certificadora do serviço de planejamento ({0}) não pôde ser "
    "lido ({1}). Corrija [server] tls_authority na configuração do sistema e abra a tela de "
    "novo.";
// {0} the authority file as configured.
inline constexpr std::string_view kTlsAuthorityInvalid =
    "O arquivo da autoridade certificadora do serviço de planejamento ({0}) não contém um "
    "certificado válido. Corrija [server] tls_authority na configuração do sistema e abra a "
    "tela de novo.";
// {1} the time-out in milliseconds.
inline constexpr std::string_view kTlsTimedOut =
    "A conexão segura com o serviço de planejamento em {0} não se completou em {1} ms. "
    "Verifique se o serviço usa conexão segura (TLS) e tente de novo.";
// {1} the server name the certificate must have ([server] tls_server_name or host).
inline constexpr std::string_view kTlsWrongServer =
    "O certificado do serviço de planejamento em {0} não é do servidor {1}: a conexão foi "
    "recusada. Verifique o nome do servidor na configuração do sistema; se estiver certo, "
    "avise o suporte do sistema.";
inline constexpr std::string_view kTlsUntrusted =
    "O certificado do serviço de planejamento em {0} não foi emitido pela autoridade "
    "certificadora configurada: a conexão foi recusada. Avise o suporte do sistema.";
inline constexpr std::string_view kTlsOutOfValidity =
    "O certificado do serviço de planejamento em {0} está vencido ou ainda não é válido: a "
    "conexão foi recusada. Confira a data deste computador; se estiver certa, avise o "
    "suporte do sistema.";
// {1} the verification's reason, as the TLS library says it.
inline constexpr std::string_view kTlsNotVerified =
    "O certificado do serviço de planejamento em {0} não pôde ser verificado ({1}): a "
    "conexão foi recusada. Avise o suporte do sistema.";
// {1} the TLS library's reason.
inline constexpr std::string_view kTlsFailed =
    "Não foi possível estabelecer a conexão segura com o serviço de planejamento em {0} "
    "({1}). Verifique se o serviço usa conexão segura (TLS) e tente de novo.";

// A call. Once a request has gone out, whether the service did what it asked cannot be
// known: the planner reads the plan again before repeating a change.
inline constexpr std::string_view kSendTimedOut =
    "O serviço de planejamento em {0} não recebeu o pedido em {1} ms. Atualize o "
    "planejamento e confira-o antes de repetir a operação.";
inline constexpr std::string_view kSendFailed =
    "A conexão com o serviço de planejamento em {0} falhou ao enviar o pedido ({1}). Atualize "
    "o planejamento e confira-o antes de repetir a operação.";
inline constexpr std::string_view kNoAnswer =
    "O serviço de planejamento em {0} não respondeu em {1} ms. Atualize o planejamento e "
    "confira-o antes de repetir a operação.";
inline constexpr std::string_view kClosedBeforeAnswer =
    "O serviço de planejamento em {0} encerrou a conexão antes de responder. Atualize o "
    "planejamento e confira-o antes de repetir a operação.";
inline constexpr std::string_view kReceiveFailed =
    "A conexão com o serviço de planejamento em {0} falhou ao receber a resposta ({1}). "
    "Atualize o planejamento e confira-o antes de repetir a operação.";
// {1} the limit in bytes.
inline constexpr std::string_view kAnswerTooLarge =
    "A resposta do serviço de planejamento em {0} passou do limite de {1} bytes. Avise o "
    "suporte do sistema.";
// {1} one of the kAnswer... reasons below.
inline constexpr std::string_view kBadAnswer =
    "O serviço de planejamento em {0} deu uma resposta que a tela não entende ({1}). "
    "Atualize o planejamento e confira-o antes de repetir a operação; se persistir, avise o "
    "suporte do sistema.";
inline constexpr std::string_view kAnswerNotHttp = "não é uma resposta HTTP válida";
inline constexpr std::string_view kAnswerNotRpc = "não é uma resposta de chamada";
inline constexpr std::string_view kAnswerErrorWithoutMessage = "um erro sem mensagem";
inline constexpr std::string_view kAnswerWithoutVersion = "sem a versão 2.0";
inline constexpr std::string_view kAnswerOfAnotherCall = "a resposta de outro pedido";
inline constexpr std::string_view kAnswerWithoutResult = "sem resultado";
inline constexpr std::string_view kAnswerTooDeep = "com valores aninhados demais";
inline constexpr std::string_view kAnswerUnknownValue = "com um valor de tipo desconhecido";
// {1} the HTTP status and its reason ("HTTP 503 Service Unavailable").
inline constexpr std::string_view kAnswerStatus =
    "O serviço de planejamento em {0} recusou o pedido ({1}). Tente de novo em instantes; se "
    "persistir, avise o suporte do sistema.";

// Reasons of the network's own (the system's are platform::SystemReason's).
inline constexpr std::string_view kReasonUnknownHost = "nome de servidor desconhecido";
inline constexpr std::string_view kReasonNameService = "o serviço de nomes não respondeu";
// {0} the error's number.
inline constexpr std::string_view kReasonOther = "erro de rede {0}";

// Sending a call's arguments. {0} the argument's position from 1.
inline constexpr std::string_view kArgumentRefused =
    "O dado {0} do pedido não pôde ser enviado ao serviço de planejamento. Avise o suporte "
    "do sistema.";
inline constexpr std::string_view kArgumentNotSent =
    "Não foi possível enviar ao serviço de planejamento o dado {0} do pedido: um texto "
    "contém caracteres inválidos. Corrija o texto e tente de novo.";
inline constexpr std::string_view kCallNotSent =
    "Não foi possível enviar o pedido ao serviço de planejamento. Avise o suporte do sistema.";

}  // namespace platform::net_texts
