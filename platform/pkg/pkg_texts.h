// The package loader's texts for the user, written once. A package that cannot be
// loaded is a broken installation: each text names the package and says to reinstall
// or call support. "{0}", "{1}", ... stand for the arguments of platform::FillText;
// {0} is the package's name unless said otherwise.
#pragma once

#include <string_view>

namespace platform::pkg_texts {

inline constexpr std::string_view kNameEmpty =
    "Foi pedido um módulo sem nome. Avise o suporte do sistema.";
inline constexpr std::string_view kFileNotFound =
    "O arquivo do módulo {0} não foi encontrado. Reinstale o sistema ou avise o suporte.";
// {1} kSearched or kNoFolder.
inline constexpr std::string_view kNotFound =
    "O módulo {0} não foi encontrado ({1}). Reinstale o sistema ou avise o suporte.";
// {0} the folders, separated by ", ".
inline constexpr std::string_view kSearched = "procurado em {0}";
inline constexpr std::string_view kNoFolder = "não há pasta onde procurá-lo";
// {1} the chain of files ("a.so → b.so → a.so").
inline constexpr std::string_view kRequiresItself =
    "O módulo {0} depende de si mesmo: {1}. Avise o suporte do sistema.";
// {1} the system loader's own words.
inline constexpr std::string_view kCannotLoad =
    "O módulo {0} não pôde ser carregado ({1}). Reinstale o sistema ou avise o suporte.";
// {0} the file.
inline constexpr std::string_view kNotAPackage =
    "O arquivo {0} não é um módulo do sistema. Reinstale o sistema ou avise o suporte.";
inline constexpr std::string_view kNoInfo =
    "O módulo {0} não informa o que contém. Reinstale o sistema ou avise o suporte.";
// {1} the package's format, {2} the program's.
inline constexpr std::string_view kWrongFormat =
    "O módulo {0} foi gerado para o formato {1}, e este programa carrega o formato {2}. "
    "Instale o módulo da mesma versão do programa.";
inline constexpr std::string_view kDesignOnly =
    "O módulo {0} é de projeto e não pode ser carregado por um programa. Avise o suporte do "
    "sistema.";
// {1} kRequiredPackages or kContainedUnits.
inline constexpr std::string_view kMalformedList =
    "O módulo {0} tem uma lista malformada de {1}. Reinstale o sistema ou avise o suporte.";
inline constexpr std::string_view kRequiredPackages = "módulos exigidos";
inline constexpr std::string_view kContainedUnits = "unidades contidas";
inline constexpr std::string_view kMalformedTable =
    "O módulo {0} tem uma tabela de inicialização malformada. Reinstale o sistema ou avise o "
    "suporte.";
// {1} the path it names.
inline constexpr std::string_view kRequiredByPath =
    "O módulo {0} exige outro módulo por um caminho ({1}) em vez de um nome. Avise o suporte "
    "do sistema.";
inline constexpr std::string_view kRefusedAttach =
    "O módulo {0} recusou-se a iniciar neste programa. Avise o suporte do sistema.";
inline constexpr std::string_view kNotLoadedAlone =
    "O módulo {0} não foi carregado sozinho: os módulos que dependem dele o mantêm "
    "carregado.";
inline constexpr std::string_view kNotLoaded = "O módulo pedido não está carregado.";
// {1} the system loader's own words.
inline constexpr std::string_view kCannotRelease = "O módulo {0} não pôde ser liberado ({1}).";
// {1} the entry's name.
inline constexpr std::string_view kNoEntry =
    "O módulo {0} não oferece a entrada {1}. Instale o módulo da mesma versão do programa.";

}  // namespace platform::pkg_texts
