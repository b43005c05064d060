// Builds Luau's libraries into the folder named by ZAN_LUAU_OUT, with C++
// exceptions for Luau errors, and writes a manifest (luau-libs.txt) that CMake
// reads, one item a line: the VM's include folder, the compiler's include
// folder, the library folder, the stack-slot limit the VM was compiled with,
// then the library names.
use std::{env, fs, path::PathBuf, process::Command};

// The slots a native function may use; lua.h derives the pseudo-indices from
// it, so every file that includes lua.h must be compiled with the same value.
const MAX_CSTACK: usize = 100000;

// The folder holding the luau0-src package's own files (its headers are there),
// as cargo reports it: nothing here assumes where cargo keeps its registry.
// Only this platform's packages are listed: cargo has fetched just those, and
// listing the others (a UEFI one, say) would need the network.
fn luau_package_dir() -> PathBuf {
    let cargo = env::var("CARGO").unwrap_or_else(|_| "cargo".to_string());
    let manifest = PathBuf::from(env::var("CARGO_MANIFEST_DIR").unwrap()).join("Cargo.toml");
    let host = env::var("HOST").expect("cargo sets HOST for build scripts");
    let output = Command::new(cargo)
        .args(["metadata", "--format-version", "1", "--locked", "--offline", "--filter-platform", &host])
        .arg("--manifest-path")
        .arg(&manifest)
        .output()
        .expect("cannot run cargo metadata");
    assert!(output.status.success(), "cargo metadata failed");
    let text = String::from_utf8(output.stdout).expect("cargo metadata printed non-UTF-8");
    // A package object starts with its name and version (a dependency entry,
    // which also names it, has no version next); its manifest_path follows
    // within the same object.
    let package = text
        .find("\"name\":\"luau0-src\",\"version\":")
        .expect("luau0-src missing from cargo metadata");
    let key = "\"manifest_path\":\"";
    let start = package + text[package..].find(key).expect("luau0-src has no manifest_path") + key.len();
    let end = start + text[start..].find('"').unwrap();
    PathBuf::from(&text[start..end]).parent().unwrap().to_path_buf()
}

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-env-changed=ZAN_LUAU_OUT");
    let out = PathBuf::from(env::var("ZAN_LUAU_OUT").expect("ZAN_LUAU_OUT must name the output folder"));
    let artifacts = luau0_src::Build::new()
        .out_dir(&out)
        .use_longjmp(false)
        .enable_codegen(false)
        .set_max_cstack_size(MAX_CSTACK)
        .build();
    let sources = luau_package_dir().join("luau");
    let mut manifest = String::new();
    manifest.push_str(&format!("{}\n", sources.join("VM").join("include").display()));
    manifest.push_str(&format!("{}\n", sources.join("Compiler").join("include").display()));
    manifest.push_str(&format!("{}\n", artifacts.lib_dir().display()));
    manifest.push_str(&format!("{}\n", MAX_CSTACK));
    for lib in artifacts.libs() {
        manifest.push_str(&format!("{}\n", lib));
    }
    fs::write(out.join("luau-libs.txt"), manifest).expect("cannot write luau-libs.txt");
}
