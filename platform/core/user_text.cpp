/*
 * Turns message templates and errno values into text for the user. FillText makes one pass over
 * its template, copying bytes and putting arguments in place of numbered braces, while
 * SystemReason looks a number up in a constant table and falls back to showing the number itself.
 * The two share no mutable state.
 */
#include "platform/core/user_text.h"

#include <cerrno>
#include <utility>

namespace platform {

std::string FillText(std::string_view text, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The length test comes before the reads at i + 1 and i + 2, so a brace near the end of the
    // text is copied as it stands. With two arguments, "{1}" takes the second and "{2}" stays
    // literal. Inserted text goes straight to the output and is not scanned again, so an argument
    // that itself contains "{0}" appears unchanged.
    if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}' && text[i + 1] >= '0' &&
        text[i + 1] <= '9' && static_cast<size_t>(text[i + 1] - '0') < args.size()) {
      out += *(args.begin() + (text[i + 1] - '0'));
      // Moves to the closing brace; the loop's own increment then steps past it.
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

namespace {

// Searched from the top, so the order of the entries matters only if two macros share a value on
// some platform: the earlier one then wins.
constexpr std::pair<int, std::string_view> kReasons[] = {
    {EPERM, "operação não permitida"},
    {ENOENT, "arquivo ou pasta inexistente"},
    {EINTR, "chamada interrompida"},
    {EIO, "erro de entrada e saída"},
    {EBADF, "descritor de arquivo inválido"},
    {EAGAIN, "recurso temporariamente indisponível"},
    {ENOMEM, "memória insuficiente"},
    {EACCES, "permissão negada"},
    {EBUSY, "recurso ocupado"},
    {EEXIST, "o arquivo já existe"},
    {EXDEV, "o destino está em outro sistema de arquivos"},
    {ENOTDIR, "um dos nomes do caminho não é uma pasta"},
    {EISDIR, "o caminho é de uma pasta"},
    {EINVAL, "argumento inválido"},
    {ENFILE, "arquivos abertos demais no sistema"},
    {EMFILE, "arquivos abertos demais"},
    {ETXTBSY, "arquivo em uso"},
    {EFBIG, "arquivo grande demais"},
    {ENOSPC, "não há espaço livre no disco"},
    {ESPIPE, "posicionamento inválido"},
    {EROFS, "sistema de arquivos somente leitura"},
    {EMLINK, "links demais"},
    {EPIPE, "a conexão foi encerrada pelo outro lado"},
    {ENAMETOOLONG, "nome de arquivo longo demais"},
    {ENOTEMPTY, "a pasta não está vazia"},
    {ELOOP, "links simbólicos demais no caminho"},
    {EDQUOT, "a cota de disco foi excedida"},
    {ENETDOWN, "a rede está fora do ar"},
    {ENETUNREACH, "a rede está inacessível"},
    {ENETRESET, "a conexão foi perdida na rede"},
    {ECONNABORTED, "a conexão foi interrompida"},
    {ECONNRESET, "a conexão foi reiniciada pelo outro lado"},
    {ENOBUFS, "não há memória para a rede"},
    {ENOTCONN, "não conectado"},
    {ETIMEDOUT, "tempo de conexão esgotado"},
    {ECONNREFUSED, "conexão recusada"},
    {EHOSTDOWN, "o computador está fora do ar"},
    {EHOSTUNREACH, "o computador está inacessível"},
    {EADDRINUSE, "o endereço já está em uso"},
    {EADDRNOTAVAIL, "o endereço não está disponível"},
};

}  // namespace

std::string SystemReason(int error) {
  for (const auto& [value, text] : kReasons) {
    if (value == error) return std::string(text);
  }
  return "erro do sistema " + std::to_string(error);
}

}  // namespace platform
